// SPDX-License-Identifier: MIT
// Memory and processors: LargeMemory, a pipeline block's memory in one
// piece, on huge pages where the system gives them, and availableCores(),
// the processors that the process may run on. Built from memory_posix.cc
// or memory_windows.cc.
#ifndef ACESSO_PORT_MEMORY_H_
#define ACESSO_PORT_MEMORY_H_

#include <cstddef>

// Where a block's memory is the heap's (memory_heap.cc): on Windows, whose
// large pages need a privilege that a program run by a user does not hold,
// and under AddressSanitizer, which guards the ends of the heap's pieces.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
#define ACESSO_HEAP_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ACESSO_HEAP_MEMORY 1
#endif
#endif

namespace acesso {

// LargeMemory: one piece of memory for a pipeline block's buffers, taken
// from the system as a whole and given back as a whole. Where the system
// backs memory with large pages on request, a piece of at least one large
// page asks for them, so that filling a block faults in a few large pages
// instead of hundreds of small ones; such a piece, given back, may be kept
// for the next piece of its size, with its pages in place, until a piece
// of another size needs the room.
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

  // Gives back to the system the pieces kept for a next piece of their
  // size, so that a mapping of a file finds their room.
  static void giveBackKept();

 private:
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;  // the bytes taken from the system
};

// The number of processors that the process may run on, from its affinity
// (sched_getaffinity; the process affinity mask on Windows), so that a run
// pinned to two cores counts two. At least 1.
int availableCores();

}  // namespace acesso

#endif  // ACESSO_PORT_MEMORY_H_
