// SPDX-License-Identifier: MIT
#include "port/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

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

// Pieces given back are taken again by the next ones: whatever the order of
// sizes, every live piece holds all its own bytes while the others are
// written, and no two live pieces share memory. Each step allocates or
// gives back one piece of the pool; a piece of another size, or a small
// one, may come while pieces of a huge page and more are held or given
// back.
TEST(LargeMemoryTest, PiecesGivenBackServeTheNextWithoutOverlap) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  constexpr int kPool = 6;
  struct Step {
    int piece;         // which piece of the pool
    std::size_t size;  // 0 gives the piece back
  };
  Step const steps[] = {
      // A phase's pool of big pieces, all given back.
      {0, 3 * kMiB + 5},
      {1, 3 * kMiB + 5},
      {2, 3 * kMiB + 5},
      {3, 3 * kMiB + 5},
      {0, 0},
      {1, 0},
      {2, 0},
      {3, 0},
      // The next phase's pieces of the same size, one more than were kept,
      // and one kept back while the others go.
      {0, 4 * kMiB},
      {1, 3 * kMiB},
      {2, 3 * kMiB + 5},
      {3, 4 * kMiB},
      {4, 4 * kMiB},
      {1, 0},
      {2, 0},
      // Another size, then a small piece, while pieces are held.
      {1, 2 * kMiB},
      {2, 4096},
      {5, 4 * kMiB - 1},
      // A live piece taken again at another size.
      {0, 2 * kMiB + 1},
      {3, 5 * kMiB},
  };
  std::optional<LargeMemory> pool[kPool];
  std::size_t sizes[kPool] = {};
  char values[kPool] = {};
  char next = 1;
  for (Step const& step : steps) {
    SCOPED_TRACE(testing::Message()
                 << "piece " << step.piece << ", size " << step.size);
    if (step.size == 0) {
      pool[step.piece].reset();
      sizes[step.piece] = 0;
    } else {
      if (!pool[step.piece]) pool[step.piece].emplace();
      ASSERT_TRUE(pool[step.piece]->allocate(step.size));
      ASSERT_NE(pool[step.piece]->data(), nullptr);
      sizes[step.piece] = step.size;
      values[step.piece] = next++;
      std::memset(pool[step.piece]->data(), values[step.piece], step.size);
    }
    for (int k = 0; k < kPool; ++k) {
      if (sizes[k] == 0) continue;
      EXPECT_TRUE(allAre(pool[k]->data(), sizes[k], values[k]))
          << "piece " << k << " lost its bytes";
    }
  }
}

}  // namespace

}  // namespace acesso
