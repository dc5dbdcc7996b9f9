// SPDX-License-Identifier: MIT
#include "listing/block_pairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace acesso {

namespace {

struct Pair {
  std::int32_t slot;
  std::int32_t bucket;
};

// The LFs and the runs of digits of a block, counted sixteen bytes at a
// time and in sums of 255 rows, are those that a byte-by-byte count finds,
// whatever the length and wherever a run or an LF falls on a row's edge.
TEST(BlockPairsTest, CountsLinesAndDigitRunsOfAnyLength) {
  std::string text;
  for (int k = 0; text.size() < 9000; ++k) {
    text += std::to_string(k * 7919 % 100003);
    text += k % 3 == 0 ? "\n" : k % 5 == 0 ? "-" : " ";
  }
  for (std::size_t length : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 4079u, 4080u,
                             4081u, 4097u, 8999u}) {
    for (std::size_t from : {0u, 1u, 5u}) {
      SCOPED_TRACE("from " + std::to_string(from) + ", length " +
                   std::to_string(length));
      std::string const block = text.substr(from, length);
      std::size_t lines = 0, runs = 0;
      for (std::size_t k = 0; k < block.size(); ++k) {
        bool const digit = block[k] >= '0' && block[k] <= '9';
        bool const before =
            k > 0 && block[k - 1] >= '0' && block[k - 1] <= '9';
        lines += block[k] == '\n';
        runs += digit && !before;
      }
      BlockCounts const counts =
          countLinesAndNumbers(block.data(), block.data() + block.size());
      EXPECT_EQ(counts.line_ends, lines);
      EXPECT_EQ(counts.digit_runs, runs);
    }
  }
}

// A number carried from the blocks before pairs with the block's first;
// a read error's cut number is dropped, a number that the input's end
// completes is not; the stop and the lone number carry their lines.
TEST(BlockPairsTest, PairsFromTheCarriedNumberAndEndsAsTheReaderDoes) {
  struct Case {
    char const* what;
    std::string bytes;
    HeldNumber carried;
    bool cut;
    std::vector<std::int64_t> pairs;  // slot, bucket, line of each
    HeldNumber lone;
    QueryReader::Stop stop;
    std::string item;
  } const cases[] = {
      {"a carried number", "2\n3 4\n", {true, 1, 7}, false,
       {1, 2, 7, 3, 4, 11}, {}, QueryReader::Stop::kReading, ""},
      {"a carried number, the block's numbers odd", "2 3\n", {true, 1, 7},
       false, {1, 2, 7}, {true, 3, 10}, QueryReader::Stop::kReading, ""},
      {"the end completes the last number", "1 2 3 4", {}, false,
       {1, 2, 10, 3, 4, 10}, {}, QueryReader::Stop::kReading, ""},
      {"a read error cuts the last number", "1 2 3 4", {}, true,
       {1, 2, 10}, {true, 3, 10}, QueryReader::Stop::kReading, ""},
      {"an item after a carried number", "\nx 5\n", {true, 1, 9}, false, {},
       {true, 1, 9}, QueryReader::Stop::kNotANumber, "x"},
      {"a number out of range, its sign kept", "1 2\n-2147483649\n", {},
       false, {1, 2, 10}, {}, QueryReader::Stop::kOutOfRange,
       "-2147483649"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.bytes;
    bytes += kBlockSentinel;
    std::vector<Pair> pairs(8);
    std::vector<std::uint64_t> lines(8);
    BlockPairsEnd const found = parseBlockPairs(
        bytes.data(), bytes.data() + c.bytes.size(), 10, c.carried, c.cut,
        pairs.data(), lines.data());
    std::vector<std::int64_t> got;
    for (std::size_t k = 0; k < found.count; ++k) {
      got.insert(got.end(), {pairs[k].slot, pairs[k].bucket,
                             static_cast<std::int64_t>(lines[k])});
    }
    EXPECT_EQ(got, c.pairs);
    EXPECT_EQ(found.lone.held, c.lone.held);
    if (c.lone.held) {
      EXPECT_EQ(found.lone.value, c.lone.value);
      EXPECT_EQ(found.lone.line, c.lone.line);
    }
    EXPECT_EQ(found.stop, c.stop);
    EXPECT_EQ(std::string(found.item, found.item_size), c.item);
  }
}

}  // namespace

}  // namespace acesso
