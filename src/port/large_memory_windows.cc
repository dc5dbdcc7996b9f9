// SPDX-License-Identifier: MIT
// The heap's memory: large pages on Windows need a privilege that a
// program run by a user does not hold.
#include "port/large_memory.h"

#include <cstdlib>

namespace acesso {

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

}  // namespace acesso
