// SPDX-License-Identifier: MIT
// The memory kept back for running out of memory. A failed allocation
// throws std::bad_alloc, and the throw itself needs a little memory, which
// the C++ runtime takes from the heap or, failing that, from a pool that it
// sets aside as it loads. In an address space so small that the pool could
// not be set aside, the throw ends the process (std::terminate) instead of
// reaching the program's handler; so does an allocation that fails in the
// initialisation of a static object, before main.
#ifndef ACESSO_APP_MEMORY_RESERVE_H_
#define ACESSO_APP_MEMORY_RESERVE_H_

#include <cstddef>

namespace acesso {

// Made the first of a program's static objects, where the compiler lets a
// program order them (GCC and Clang).
#if defined(__GNUC__)
#define ACESSO_FIRST_STATIC __attribute__((init_priority(101)))
#else
#define ACESSO_FIRST_STATIC
#endif

// One static object in each program's main.cc, marked ACESSO_FIRST_STATIC.
// Its constructor keeps kReserve bytes back and makes sure that
// kStartUpRoom more can be had, for the static objects after it. When they
// cannot be had, it writes "<program_name>: out of memory" on standard
// error and ends the process with status 1: nothing has been done yet.
// Otherwise it installs a new-handler that gives the reserve back to the
// heap and throws std::bad_alloc at the first allocation that fails, so
// that the throw finds memory.
class MemoryReserve {
 public:
  static constexpr std::size_t kReserve = 64 * 1024;
  static constexpr std::size_t kStartUpRoom = 64 * 1024;

  explicit MemoryReserve(char const* program_name);
  MemoryReserve(MemoryReserve const&) = delete;
  MemoryReserve& operator=(MemoryReserve const&) = delete;
};

}  // namespace acesso

#endif  // ACESSO_APP_MEMORY_RESERVE_H_
