// SPDX-License-Identifier: MIT
// LargeMemory: one piece of memory for a pipeline block's buffers, taken
// from the system as a whole and given back as a whole. Where the system
// backs memory with large pages on request, a piece of at least one large
// page asks for them, so that filling a block faults in a few large pages
// instead of hundreds of small ones. Built from large_memory_posix.cc or
// large_memory_windows.cc.
#ifndef ACESSO_PORT_LARGE_MEMORY_H_
#define ACESSO_PORT_LARGE_MEMORY_H_

#include <cstddef>

namespace acesso {

class LargeMemory {
 public:
  // No memory: data() is null.
  LargeMemory() = default;
  ~LargeMemory() { release(); }

  LargeMemory(LargeMemory const&) = delete;
  LargeMemory& operator=(LargeMemory const&) = delete;

  // Takes size bytes (at least 1), aligned for any object, and gives back
  // what was held before. False, with nothing held, when the system gives
  // no memory. The bytes' values are unspecified until written.
  bool allocate(std::size_t size);

  char* data() const { return data_; }

 private:
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;  // the bytes taken from the system
};

}  // namespace acesso

#endif  // ACESSO_PORT_LARGE_MEMORY_H_
