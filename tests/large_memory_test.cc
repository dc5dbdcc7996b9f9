// SPDX-License-Identifier: MIT
#include "port/process.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace acesso {

namespace {

// Whether all n bytes at p hold value.
bool allAre(char const* p, std::size_t n, char value) {
  for (std::size_t k = 0; k < n; ++k) {
    if (p[k] != value) return false;
  }
  return true;
}

// Sizes on either side of a small page and of a huge page, and a block's
// size that is no multiple of either: every byte of each piece is written
// and read back (a piece cut short faults), and each allocation on the same
// object gives back the piece before it.
TEST(LargeMemoryTest, EverySizeHoldsAllItsBytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  std::size_t const sizes[] = {
      1, 4095, 4096, 4097, 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 3 * kMiB + 5};
  LargeMemory reused;
  char value = 1;
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(reused.allocate(size));
    char* const p = reused.data();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t),
              0u);
    std::memset(p, value, size);
    EXPECT_TRUE(allAre(p, size, value));

    LargeMemory fresh;
    ASSERT_TRUE(fresh.allocate(size));
    std::memset(fresh.data(), static_cast<char>(value + 1), size);
    EXPECT_TRUE(allAre(p, size, value)) << "two pieces overlap";
    ++value;
  }
}

}  // namespace

}  // namespace acesso
