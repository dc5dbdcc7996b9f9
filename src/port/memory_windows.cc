// SPDX-License-Identifier: MIT
// Processors on Windows: those of the process affinity mask. LargeMemory's
// pieces are the heap's (memory_heap.cc).

#include "port/memory.h"
#include "port/windows_prologue.h"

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
