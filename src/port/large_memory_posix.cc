// SPDX-License-Identifier: MIT
// An anonymous mapping of its own for each piece. Where the system has
// transparent huge pages (Linux's MADV_HUGEPAGE), a piece of at least one
// huge page is rounded up to whole huge pages and placed on a huge page's
// boundary, and asked to be backed by them: a block's first fill then
// costs a fault per 2 MiB instead of one per 4 KiB. Where a huge page
// cannot be had, the system backs the piece with small pages as it would
// have anyway. Built with AddressSanitizer, a piece is the heap's, whose
// ends the sanitizer guards.
#include "port/large_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define ACESSO_HEAP_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ACESSO_HEAP_MEMORY 1
#endif
#endif

namespace acesso {

#if defined(ACESSO_HEAP_MEMORY)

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

#else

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

}  // namespace

bool LargeMemory::allocate(std::size_t size) {
  release();
  std::size_t const page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t taken = roundUp(size, page > 0 ? page : 4096);
  void* at = nullptr;
#if defined(MADV_HUGEPAGE)
  if (size >= kHugePage) {
    std::size_t const whole = roundUp(size, kHugePage);
    at = mapOnHugePages(whole);
    if (at != nullptr) taken = whole;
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
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

#endif

}  // namespace acesso
