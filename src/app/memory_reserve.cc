// SPDX-License-Identifier: MIT
#include "app/memory_reserve.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace acesso {

namespace {

void* g_reserve = nullptr;

// Called by operator new when the heap has no block for it. Throwing here,
// rather than letting operator new try again with the reserve given back,
// fails the allocation just as it would have failed without the reserve.
void giveBackReserve() {
  std::free(g_reserve);
  g_reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

MemoryReserve::MemoryReserve(char const* program_name) {
  g_reserve = std::malloc(kReserve);
  // Freed at once, the room stays with the heap for the allocations of the
  // static objects that follow.
  void* const room = g_reserve == nullptr ? nullptr : std::malloc(kStartUpRoom);
  if (room == nullptr) {
    std::fprintf(stderr, "%s: out of memory\n", program_name);
    std::_Exit(1);
  }
  std::free(room);
  std::set_new_handler(giveBackReserve);
}

}  // namespace acesso
