// SPDX-License-Identifier: MIT
#include "cpu_choice.h"

#include <cstdlib>
#include <stdexcept>

// Builds the label from count and set. With all true and processors 0 to 3 and 8 in the set it
// gives "all 5 cores (CPUs 0-3,8)".
std::string CpuChoice::name() const {
  std::string text;
  if (all) {
    text = "all " + std::to_string(count) + " cores";
  } else {
    text = std::to_string(count) + (count == 1 ? " core" : " cores");
  }
  // The processors by number, a run of consecutive ones as first-last.
  std::string cpus;
  int shown = 0;
  // Stops once count processors are shown, so count must equal the number of bits in set, as
  // chooseCpus leaves it.
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE && shown < count; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    std::size_t last = cpu;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
    if (!cpus.empty()) cpus += ",";
    cpus += std::to_string(cpu);
    if (last > cpu) cpus += "-" + std::to_string(last);
    shown += static_cast<int>(last - cpu + 1);
    // The loop's own increment then steps past the run just written, so no processor is listed
    // twice.
    cpu = last;
  }
  return text + (count == 1 ? " (CPU " : " (CPUs ") + cpus + ")";
}

std::vector<std::size_t> ownCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 means the calling thread, so under a ScopedPin this would read the narrowed mask.
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    throw std::runtime_error("cannot read the processor affinity mask");
  }
  std::vector<std::size_t> cpus;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  if (cpus.empty()) throw std::runtime_error("the affinity mask is empty");
  return cpus;
}

// With cpus {2, 3, 6}, k = 2 gives the set {2, 3}, and k = 0 gives all three with all set to true.
// A k equal to the size still leaves all false, so that choice does get pinned.
CpuChoice chooseCpus(std::vector<std::size_t> const& cpus, int k) {
  if (k < 0 || static_cast<std::size_t>(k) > cpus.size()) {
    throw std::runtime_error("cannot pin to " + std::to_string(k) +
                             " cores: the benchmark may run on " +
                             std::to_string(cpus.size()));
  }
  CpuChoice choice;
  choice.all = k == 0;
  choice.count = k == 0 ? static_cast<int>(cpus.size()) : k;
  CPU_ZERO(&choice.set);
  for (int i = 0; i < choice.count; ++i) {
    CPU_SET(cpus[static_cast<std::size_t>(i)], &choice.set);
  }
  return choice;
}

// Reads the mask once and cuts every item's choice from it, in list order; a repeated item gives a
// repeated choice.
std::vector<CpuChoice> parseCpuChoices(std::string const& list) {
  std::vector<std::size_t> const cpus = ownCpus();
  std::vector<CpuChoice> choices;
  std::size_t start = 0;
  for (;;) {
    std::size_t const comma = list.find(',', start);
    std::string const item = list.substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item == "all") {
      choices.push_back(chooseCpus(cpus, 0));
    } else {
      char* end = nullptr;
      long const k = std::strtol(item.c_str(), &end, 10);
      // The end check turns away "2x", which strtol would read as 2. An empty item, as in "all,"
      // or "1,,2", is refused too.
      if (item.empty() || *end != '\0' || k < 1) {
        throw std::runtime_error("not a core count: \"" + item +
                                 "\" (give \"all\" or a count from 1)");
      }
      // Compared as long before the narrowing to int: 4294967297 could otherwise turn into 1 and
      // pass.
      if (k > static_cast<long>(cpus.size())) {
        throw std::runtime_error("cannot pin to " + item +
                                 " cores: the benchmark may run on " +
                                 std::to_string(cpus.size()));
      }
      choices.push_back(chooseCpus(cpus, static_cast<int>(k)));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return choices;
}

ScopedPin::ScopedPin(CpuChoice const& choice) {
  // With all, pinned_ stays false and before_ is never filled, so the destructor must not use it.
  if (choice.all) return;
  CPU_ZERO(&before_);
  // The old mask is saved before the new one is set. If either call fails the constructor throws,
  // the destructor does not run, and the thread keeps the mask it had.
  if (sched_getaffinity(0, sizeof before_, &before_) != 0 ||
      sched_setaffinity(0, sizeof choice.set, &choice.set) != 0) {
    throw std::runtime_error("cannot pin the benchmark to " + choice.name());
  }
  pinned_ = true;
}

ScopedPin::~ScopedPin() {
  // Acts on the calling thread, so the pin must end on the thread that made it. A failure is not
  // reported, as a destructor should not throw.
  if (pinned_) sched_setaffinity(0, sizeof before_, &before_);
}
