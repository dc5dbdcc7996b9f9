// SPDX-License-Identifier: MIT
// Memory and processors on Windows: the processors from the process
// affinity mask, and LargeMemory's pieces from the heap.
#include <cstddef>
#include <cstdlib>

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

// LargeMemory: the heap's memory: large pages on Windows need a privilege that
// a program run by a user does not hold.

bool LargeMemory::allocate(std::size_t size) {
  release();
  data_ = static_cast<char*>(std::malloc(size));
  if (data_ == nullptr) return false;
  size_ = size;
  return true;
}

// The heap keeps no piece for the next.
void LargeMemory::giveBackKept() {}

void LargeMemory::release() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace acesso
