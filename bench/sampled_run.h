// SPDX-License-Identifier: MIT
// SampledRun: one run of a program in a working directory, standard input
// from /dev/null and output to files, timed and its memory sampled meanwhile.
#ifndef ACESSO_BENCH_SAMPLED_RUN_H_
#define ACESSO_BENCH_SAMPLED_RUN_H_

#include <sched.h>

#include <string>
#include <vector>

struct RunFigures {
  double seconds = 0;           // from fork to reaping the child
  double seen_open = -1;        // from fork to the first sample that found the
                                // watched file open; -1 when none did
  double user_seconds = 0;      // processor time in the program itself
  double system_seconds = 0;    // processor time in the kernel on its behalf
  long peak_rss_kib = 0;        // the kernel's high-water mark (ru_maxrss)
  long minor_faults = 0;        // page faults served without I/O (ru_minflt)
  long voluntary_switches = 0;  // waits that gave up the processor (ru_nvcsw)
  long max_anon_kib = 0;  // largest RssAnon seen: heap, stack, private pages
  long max_file_kib = 0;  // largest RssFile seen: binary, libraries, mappings
  int samples = 0;        // how many times /proc/<pid>/status was read
};

// Runs program, with args after its name, with workdir as its working
// directory, standard input from /dev/null, standard output to stdout_path
// and standard error to stderr_path (standard output's open file itself
// when the two paths are one, as with `>f 2>&1`). About every half
// millisecond it reads /proc/<pid>/status for the memory figures and, until
// it first finds it, looks among the child's open files (/proc/<pid>/fd) for
// one whose path ends in watched. With affinity, the child runs on those processors only, set
// between fork and exec as `taskset` sets them, so that the program counts
// them as its own; the sampling itself stays where it was. Throws when the
// program cannot be run or exits with a status other than 0.
RunFigures runSampled(std::string const& program, std::string const& workdir,
                      std::string const& stdout_path,
                      std::string const& stderr_path,
                      std::string const& watched,
                      std::vector<std::string> const& args = {},
                      cpu_set_t const* affinity = nullptr);

#endif  // ACESSO_BENCH_SAMPLED_RUN_H_
