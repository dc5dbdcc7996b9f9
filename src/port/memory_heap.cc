// SPDX-License-Identifier: MIT
// LargeMemory from the heap, where memory.h says so (ACESSO_HEAP_MEMORY):
// each piece malloc's, and none kept for the next.
#include <cstddef>
#include <cstdlib>

#include "port/memory.h"

namespace acesso {

#if defined(ACESSO_HEAP_MEMORY)

void LargeMemory::giveBackKept() {}

bool LargeMemory::allocate(std::size_t size) {
  release();
  data_ = static_cast<char*>(std::malloc(size));
  if (data_ == nullptr) return false;
  size_ = size;
  return true;
}

void LargeMemory::release() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

#endif

}  // namespace acesso
