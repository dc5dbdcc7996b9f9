// SPDX-License-Identifier: MIT
#include "record/nul_search.h"

#include <gtest/gtest.h>

#include <string>

namespace acesso {

namespace {

// Every position of a NUL in pieces of the widths that the program uses and
// of widths that are and are not whole words; the other bytes are those
// nearest to the word arithmetic's edges (0x01, 0x7f, 0x80, 0xff), which
// must never count as NUL.
template <std::size_t N>
void checkWidth() {
  SCOPED_TRACE(N);
  std::string piece(N + 1, '\0');
  char const others[] = {'\x01', '\x7f', '\x80', '\xff', 'a'};
  for (std::size_t i = 0; i < N; ++i) piece[i] = others[i % sizeof others];
  // The byte past the piece is NUL, so a read past it would be seen.
  EXPECT_FALSE(containsNul<N>(piece.data()));
  EXPECT_EQ(lengthToNul<N>(piece.data()), N);
  for (std::size_t nul = 0; nul < N; ++nul) {
    SCOPED_TRACE(nul);
    std::string with = piece;
    with[nul] = '\0';
    EXPECT_TRUE(containsNul<N>(with.data()));
    EXPECT_EQ(lengthToNul<N>(with.data()), nul);
    // A second NUL after the first changes nothing.
    with[N - 1] = '\0';
    EXPECT_EQ(lengthToNul<N>(with.data()), nul);
  }
}

TEST(NulSearchTest, FindsTheFirstNulOfEveryWidth) {
  checkWidth<4>();
  checkWidth<7>();
  checkWidth<8>();
  checkWidth<13>();
  checkWidth<32>();
  checkWidth<72>();
}

}  // namespace

}  // namespace acesso
