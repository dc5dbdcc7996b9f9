// SPDX-License-Identifier: MIT
// CpuChoice: the processors that a run of the benchmark may use, all of the
// benchmark's own affinity mask or its first K processors, as `taskset`
// would give them; and a pin of the calling thread to such a choice.
#ifndef ACESSO_BENCH_CPU_CHOICE_H_
#define ACESSO_BENCH_CPU_CHOICE_H_

#include <sched.h>

#include <cstddef>
#include <string>
#include <vector>

struct CpuChoice {
  bool all = true;  // the whole mask: the run's affinity is left as it is
  int count = 0;    // how many processors
  cpu_set_t set;    // which ones
  std::string name() const;  // "all 15 cores", "1 core (CPU 0)", ...
};

// The processors of the benchmark's own affinity mask, in ascending order.
// Throws when the mask cannot be read.
std::vector<std::size_t> ownCpus();

// All of cpus when k is 0, else the first k of them. Throws when k is more
// than there are.
CpuChoice chooseCpus(std::vector<std::size_t> const& cpus, int k);

// Parses a list such as "all,1,2" into choices from the own mask. Throws
// on an item that is neither "all" nor a count from 1 to the mask's size.
std::vector<CpuChoice> parseCpuChoices(std::string const& list);

// Runs the calling thread on choice's processors while it lives, and on the
// mask it had before afterwards.
class ScopedPin {
 public:
  explicit ScopedPin(CpuChoice const& choice);
  ~ScopedPin();
  ScopedPin(ScopedPin const&) = delete;
  ScopedPin& operator=(ScopedPin const&) = delete;

 private:
  bool pinned_ = false;
  cpu_set_t before_;
};

#endif  // ACESSO_BENCH_CPU_CHOICE_H_
