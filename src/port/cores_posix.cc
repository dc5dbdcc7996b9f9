// SPDX-License-Identifier: MIT
// The processor count from the affinity mask where the system has one
// (Linux), from the online processors elsewhere.
#include <sched.h>
#include <unistd.h>

#include "port/cores.h"

namespace acesso {

int availableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int const count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  long const online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace acesso
