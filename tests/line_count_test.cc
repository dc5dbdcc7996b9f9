// SPDX-License-Identifier: MIT
#include "io/line_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace acesso {

namespace {

// Every length up to a few words, at every offset into a word, with line
// ends alone, in runs, next to bytes that differ from LF in one bit, and
// with the high bit set: the count must be that of a byte-by-byte scan.
TEST(LineCountTest, CountsLikeAScanWhateverTheLayout) {
  std::string const patterns[] = {
      "\n",
      "a",
      "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
      "\x0b\x0a\x08\x8a\x0e\x2a\x0a",
      "1 1\n3 2\r\n",
      "\xff\n\x80\n\x7f\n\x01\n",
  };
  for (std::string const& pattern : patterns) {
    std::string bytes;
    while (bytes.size() < 64) bytes += pattern;
    for (std::size_t from = 0; from < 9; ++from) {
      for (std::size_t to = from; to <= bytes.size(); ++to) {
        char const* begin = bytes.data() + from;
        char const* end = bytes.data() + to;
        ASSERT_EQ(countLineEnds(begin, end),
                  static_cast<std::size_t>(std::count(begin, end, '\n')))
            << "from " << from << " to " << to;
      }
    }
  }
}

// Runs of line ends far longer than the words whose counts are added up
// together: no count may overflow into the next.
TEST(LineCountTest, CountsLongRunsExactly) {
  for (std::size_t length : {2040u, 2047u, 2048u, 4096u + 7u, 100000u}) {
    std::string const all(length, '\n');
    EXPECT_EQ(countLineEnds(all.data(), all.data() + all.size()), length);
    std::string half;
    while (half.size() < length) half += "\na";
    EXPECT_EQ(countLineEnds(half.data(), half.data() + half.size()),
              half.size() / 2);
  }
}

}  // namespace

}  // namespace acesso
