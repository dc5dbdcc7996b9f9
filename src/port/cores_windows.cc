// SPDX-License-Identifier: MIT
// The processor count from the process affinity mask.
#include "port/windows_prologue.h"

#include "port/cores.h"

namespace acesso {

int availableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
      process != 0) {
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  return 1;
}

}  // namespace acesso
