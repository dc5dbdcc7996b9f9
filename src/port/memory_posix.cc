// SPDX-License-Identifier: MIT
// Memory and processors on POSIX systems: the processors from the
// process's affinity (sched_getaffinity on Linux, else the online count),
// and LargeMemory's pieces as anonymous mappings, on transparent huge pages
// where the system has them.
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "port/memory.h"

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

// LargeMemory: an anonymous mapping of its own for each piece. Where the system
// has transparent huge pages (Linux's MADV_HUGEPAGE), a piece of at least one
// huge page is rounded up to whole huge pages and placed on a huge page's
// boundary, and asked to be backed by them: a block's first fill then
// costs a fault per 2 MiB instead of one per 4 KiB. Where a huge page
// cannot be had, the system backs the piece with small pages as it would
// have anyway. A piece of whole huge pages that is given back is kept, its
// pages in place, for the next piece of the same size (the listing's
// blocks take the load's), so that no block's pages are faulted in and
// cleared twice in a run; the kept pieces go back to the system as soon
// as a piece of another size, or a mapping, needs the room. Built with
// AddressSanitizer, a piece is the heap's (memory_heap.cc).

#if !defined(ACESSO_HEAP_MEMORY)

namespace {

#if defined(MADV_HUGEPAGE)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
#endif

std::size_t roundUp(std::size_t size, std::size_t unit) {
  return (size + unit - 1) / unit * unit;
}

void* mapAnonymous(std::size_t size) {
  void* const at = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

#if defined(MADV_HUGEPAGE)
// size bytes, a multiple of kHugePage, on a huge page's boundary: a
// mapping one huge page larger, its ends cut off. Null when the address
// space has no room for the larger one.
void* mapOnHugePages(std::size_t size) {
  std::size_t const wide = size + kHugePage;
  if (wide < size) return nullptr;
  char* const at = static_cast<char*>(mapAnonymous(wide));
  if (at == nullptr) return nullptr;
  std::uintptr_t const address = reinterpret_cast<std::uintptr_t>(at);
  std::size_t const head =
      static_cast<std::size_t>(roundUp(address, kHugePage) - address);
  if (head != 0) munmap(at, head);
  std::size_t const tail = wide - head - size;
  if (tail != 0) munmap(at + head + size, tail);
  // A system without huge pages refuses the advice; the piece is memory
  // all the same.
  madvise(at + head, size, MADV_HUGEPAGE);
  return at + head;
}
#endif

#if defined(MADV_HUGEPAGE)
// The pieces given back and kept, at most as many as the pipeline holds at
// once. Every block is given back before main returns, so the list outlives
// its last use; the kept pieces go with the process.
struct KeptPieces {
  static constexpr int kMost = 8;
  std::mutex lock;
  void* at[kMost] = {};
  std::size_t size[kMost] = {};
  int count = 0;
};
KeptPieces kept;

// A kept piece of size bytes, or null; the others go back to the system
// when none has that size, so that the new piece finds their room.
void* takeKept(std::size_t size) {
  std::lock_guard<std::mutex> hold(kept.lock);
  for (int k = 0; k < kept.count; ++k) {
    if (kept.size[k] != size) continue;
    void* const at = kept.at[k];
    --kept.count;
    kept.at[k] = kept.at[kept.count];
    kept.size[k] = kept.size[kept.count];
    return at;
  }
  for (int k = 0; k < kept.count; ++k) munmap(kept.at[k], kept.size[k]);
  kept.count = 0;
  return nullptr;
}

// Keeps a piece of whole huge pages, or false when there are enough kept.
bool keep(void* at, std::size_t size) {
  if (size % kHugePage != 0) return false;
  std::lock_guard<std::mutex> hold(kept.lock);
  if (kept.count == KeptPieces::kMost) return false;
  kept.at[kept.count] = at;
  kept.size[kept.count] = size;
  ++kept.count;
  return true;
}
#endif

}  // namespace

void LargeMemory::giveBackKept() {
#if defined(MADV_HUGEPAGE)
  std::lock_guard<std::mutex> hold(kept.lock);
  for (int k = 0; k < kept.count; ++k) munmap(kept.at[k], kept.size[k]);
  kept.count = 0;
#endif
}

bool LargeMemory::allocate(std::size_t size) {
  release();
  std::size_t const page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t taken = roundUp(size, page > 0 ? page : 4096);
  void* at = nullptr;
#if defined(MADV_HUGEPAGE)
  if (size >= kHugePage) {
    std::size_t const whole = roundUp(size, kHugePage);
    at = takeKept(whole);
    if (at == nullptr) at = mapOnHugePages(whole);
    if (at != nullptr) taken = whole;
  } else {
    giveBackKept();
  }
#endif
  // Where the wider mapping finds no room, the piece as it is.
  if (at == nullptr) at = mapAnonymous(taken);
  if (at == nullptr) return false;
  data_ = static_cast<char*>(at);
  size_ = taken;
  return true;
}

void LargeMemory::release() {
  if (data_ != nullptr) {
#if defined(MADV_HUGEPAGE)
    if (!keep(data_, size_)) munmap(data_, size_);
#else
    munmap(data_, size_);
#endif
  }
  data_ = nullptr;
  size_ = 0;
}

#endif

}  // namespace acesso
