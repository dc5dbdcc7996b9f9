// SPDX-License-Identifier: MIT
#include "listing/query_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "fault_file_system.h"
#include "test_files.h"

namespace acesso {

namespace {

using Pairs = std::vector<std::pair<int, int>>;

Pairs pairs(std::string const& bytes, std::size_t buffer) {
  TempDir dir;
  writeFile(dir / "q", bytes);
  InputFile input(buffer);
  EXPECT_TRUE(input.open((dir / "q").string().c_str()).ok());
  QueryReader reader(input);
  Pairs result;
  std::int32_t slot, bucket;
  std::uint64_t line;
  for (;;) {
    // A pair said to be buffered is read without a refill.
    bool const buffered = reader.pairBuffered();
    std::uint64_t const refills = reader.refills();
    bool const read = reader.next(&slot, &bucket, &line);
    if (buffered) {
      EXPECT_EQ(reader.refills(), refills);
    }
    if (!read) break;
    result.emplace_back(slot, bucket);
  }
  EXPECT_TRUE(reader.status().ok());
  // Once stopped it stays stopped.
  EXPECT_FALSE(reader.next(&slot, &bucket, &line));
  return result;
}

// The parameter is the block size given to InputFile; the results must not depend on it.
class QueryReaderTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(QueryReaderTest, ReadsPairsUntilTheFirstNonNumber) {
  // A number ends at the first byte that cannot continue it, so "1 2-3 4" gives (1, 2) and (-3,
  // 4), and "1 2x 3 4" still gives (1, 2) before x stops the reading. A first number whose partner
  // is missing or bad is dropped: "1 1 1 2147483648 2 2" gives just (1, 1), and the 2 2 behind the
  // stop is not reached.
  struct Case {
    char const* what;
    std::string bytes;
    Pairs expected;
  } const cases[] = {
      {"empty", "", {}},
      {"only space", " \n\t ", {}},
      {"two lines", "1 1\n3 1\n", {{1, 1}, {3, 1}}},
      {"one number a line", "1\n1\n3\n1\n", {{1, 1}, {3, 1}}},
      {"tabs and CR LF", "2\t5\r\n\v3\f7", {{2, 5}, {3, 7}}},
      {"odd count", "1 1 2", {{1, 1}}},
      {"text in the middle", "1 1 x 2 2", {{1, 1}}},
      {"text right after a number", "1 2x 3 4", {{1, 2}}},
      {"a number right after one", "1 2-3 4", {{1, 2}, {-3, 4}}},
      {"signs", "+1 -2 -0 +0", {{1, -2}, {0, 0}}},
      {"lone sign", "1 - 2", {}},
      {"sign then space", "1 +", {}},
      {"leading zeros", "0000000000000000000003 000001", {{3, 1}}},
      {"int32 limits", "2147483647 -2147483648", {{2147483647, -2147483648}}},
      {"past INT32_MAX", "1 1 1 2147483648 2 2", {{1, 1}}},
      {"past INT32_MIN", "1 -2147483649", {}},
      {"very long number", "1 " + std::string(5000, '9') + " 1 1", {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pairs(c.bytes, GetParam()), c.expected);
  }
}

// The line of each pair is the one on which its slot number begins, its
// bucket number on that line or on a later one.
TEST_P(QueryReaderTest, TellsTheLineOnWhichEachPairBegins) {
  using Lines = std::vector<std::uint64_t>;
  struct Case {
    char const* what;
    std::string bytes;
    Lines lines;
  } const cases[] = {
      {"a pair a line", "1 1\n2 2\n3 3\n", {1, 2, 3}},
      {"pairs on one line", "1 1 2 2 3 3\n4 4", {1, 1, 1, 2}},
      {"a pair across lines", "1\n1\n\n2\n\n2\n3 3", {1, 4, 7}},
      {"a line ends inside a pair", "1 1 2\n2 3\n3", {1, 1, 2}},
      {"blank lines first", "\n\r\n \t\n1 1", {4}},
      {"CR LF, tabs and other white space", "1\t1\r\n\v2\f2\r\n", {1, 2}},
      {"long white space",
       std::string(40, ' ') + "\n" + std::string(40, '\n') + "1" +
           std::string(40, '\n') + "1 2 2",
       {42, 82}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "q", c.bytes);
    InputFile input(GetParam());
    ASSERT_TRUE(input.open((dir / "q").string().c_str()).ok());
    QueryReader reader(input);
    Lines lines;
    std::int32_t slot, bucket;
    std::uint64_t line;
    while (reader.next(&slot, &bucket, &line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
  }
}

// Whether the next pair can be read without a refill, which could wait
// for input: only when both its items, and white space after each, are in
// the block; and always once reading has stopped.
TEST(QueryReaderBufferTest, TellsWhetherTheNextPairIsBuffered) {
  struct Case {
    char const* what;
    std::string bytes;
    bool buffered;  // before the first pair
    bool after;     // after it
  } const cases[] = {
      {"two pairs a line", "1 2 3 4\n", true, true},
      {"one pair a line", "1 2\n", true, false},
      {"a pair and a number", "1 2 3\n", true, false},
      {"no white space after the pair", "1 2", false, false},
      {"a single number", "7\n", false, false},
      {"only white space", " \r\n", false, false},
      {"the stop item, then a number", "1 2 fim 3\n", true, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "q", c.bytes);
    InputFile input;
    ASSERT_TRUE(input.open((dir / "q").string().c_str()).ok());
    QueryReader reader(input);
    EXPECT_EQ(reader.pairBuffered(), c.buffered);
    std::int32_t slot, bucket;
    std::uint64_t line;
    if (reader.next(&slot, &bucket, &line)) {
      EXPECT_EQ(reader.pairBuffered(), c.after);
    }
    while (reader.next(&slot, &bucket, &line)) {
    }
    EXPECT_TRUE(reader.pairBuffered());  // stopped: next() reads nothing
  }
}

// Where and why the reading stops: the line and the bytes of the item that
// stops it, or the line of a single number left at the end.
TEST_P(QueryReaderTest, TellsWhereAndWhyReadingStops) {
  using Stop = QueryReader::Stop;
  std::string const long_item(40, 'a');
  struct Case {
    char const* what;
    std::string bytes;
    Stop stop;
    std::uint64_t line;  // of the item, or of the single number
    std::string item;
    bool cut;
  } const cases[] = {
      {"empty", "", Stop::kEnd, 0, "", false},
      {"whole pairs", "1 1\n2 2\n\n", Stop::kEnd, 0, "", false},
      {"single number", "1 1\n2\n\n", Stop::kEnd, 2, "", false},
      {"single number after blank lines", "1\n\n\n1\n-2", Stop::kEnd, 5, "",
       false},
      {"text", "1 1 \n\n  x y", Stop::kNotANumber, 3, "x", false},
      {"text right after a number", "1 2x 3 4", Stop::kNotANumber, 1, "x",
       false},
      {"CR LF lines", "1 1\r\nabc\r\n", Stop::kNotANumber, 2, "abc", false},
      {"item at the very end", "1 1\n\n2 abc", Stop::kNotANumber, 3, "abc",
       false},
      {"control byte inside", "\n1 a\x01b 2", Stop::kNotANumber, 2, "a\x01b",
       false},
      {"lone sign", "1\n-", Stop::kNotANumber, 2, "-", false},
      {"sign then space", "1\n+ 1", Stop::kNotANumber, 2, "+", false},
      {"below INT32_MIN", "1 1\n-2147483649\n", Stop::kOutOfRange, 2,
       "-2147483649", false},
      {"too big, then text", "1 1 99999999999x y", Stop::kOutOfRange, 1,
       "99999999999x", false},
      {"item of 32 bytes", "\n\n" + long_item.substr(0, 32) + " b",
       Stop::kNotANumber, 3, long_item.substr(0, 32), false},
      {"item of 33 bytes", "\n\n" + long_item.substr(0, 33) + " b",
       Stop::kNotANumber, 3, long_item.substr(0, 32), true},
      {"very long number", "1 " + std::string(5000, '9'), Stop::kOutOfRange, 1,
       std::string(32, '9'), true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "q", c.bytes);
    InputFile input(GetParam());
    ASSERT_TRUE(input.open((dir / "q").string().c_str()).ok());
    QueryReader reader(input);
    std::int32_t slot, bucket;
    std::uint64_t line;
    while (reader.next(&slot, &bucket, &line)) {
    }
    EXPECT_EQ(reader.stop(), c.stop);
    if (c.stop == Stop::kEnd) {
      EXPECT_EQ(reader.loneNumberLine(), c.line);
    } else {
      EXPECT_EQ(reader.stopLine(), c.line);
      EXPECT_EQ(reader.item(), c.item);
      EXPECT_EQ(reader.itemCut(), c.cut);
      EXPECT_EQ(reader.loneNumberLine(), 0u);
    }
  }
}

// After a stop at an item, skipLine goes on from the next line: the rest
// of the item's line goes, and with it a first number that the item left
// without its pair; the lines go on counting.
TEST_P(QueryReaderTest, SkipsTheLineOfAnItemAndGoesOn) {
  using Stop = QueryReader::Stop;
  struct Read {
    std::int32_t slot, bucket;
    std::uint64_t line;
    bool operator==(Read const& other) const {
      return slot == other.slot && bucket == other.bucket && line == other.line;
    }
  };
  using Reads = std::vector<Read>;
  using Lines = std::vector<std::uint64_t>;
  std::string const long_item(100, 'x');
  struct Case {
    char const* what;
    std::string bytes;
    Reads reads;
    Lines skipped;  // the line of each item skipped
  } const cases[] = {
      {"an item between pairs",
       "1 1\nabc 2 2\n3 3\n",
       {{1, 1, 1}, {3, 3, 3}},
       {2}},
      {"an item after a pair on its line",
       "1 1 abc 2 2\n3 3",
       {{1, 1, 1}, {3, 3, 2}},
       {1}},
      {"an item in place of a bucket number", "1 abc\n2 2\n", {{2, 2, 2}}, {1}},
      {"a number cut by a comma", "1,1\n2 2\n", {{2, 2, 2}}, {1}},
      {"a number out of range", "99999999999 1\n2 2\n", {{2, 2, 2}}, {1}},
      {"items on lines in a row", "a\nb\n\nc d\n1 1\n", {{1, 1, 5}}, {1, 2, 4}},
      {"a long item", long_item + " 1 1\n2 2\n", {{2, 2, 2}}, {1}},
      {"an item at the end, no line end", "1 1\nabc", {{1, 1, 1}}, {2}},
      {"CR LF", "x 1\r\n2 2\r\n", {{2, 2, 2}}, {1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "q", c.bytes);
    InputFile input(GetParam());
    ASSERT_TRUE(input.open((dir / "q").string().c_str()).ok());
    QueryReader reader(input);
    Reads reads;
    Lines skipped;
    for (;;) {
      Read r{};
      if (reader.next(&r.slot, &r.bucket, &r.line)) {
        reads.push_back(r);
        continue;
      }
      if (reader.stop() == Stop::kEnd) break;
      skipped.push_back(reader.stopLine());
      reader.skipLine();
    }
    EXPECT_TRUE(reads == c.reads);
    EXPECT_EQ(skipped, c.skipped);
    EXPECT_TRUE(reader.status().ok());
  }
}

// Blocks of 1, 2 and 5 bytes split numbers, CR LF pairs and long items across refills, which a
// larger block would seldom do.
INSTANTIATE_TEST_SUITE_P(BufferSizes, QueryReaderTest,
                         ::testing::Values(1, 2, 5,
                                           InputFile::kDefaultBufferSize));

// The int32 bounds, signs and leading zeros, read whole inside a block and
// cut by a block's end at every place: the reading of a number is the same
// wherever its bytes lie.
TEST(QueryReaderBoundsTest, NumbersAtTheBoundsWhereverABlockEnds) {
  struct Case {
    std::string text;
    bool in_range;
    std::int32_t value;
  } const cases[] = {
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483648", true, -2147483647 - 1},
      {"-2147483649", false, 0},
      {"+2147483647", true, 2147483647},
      {"+2147483648", false, 0},
      {"-0", true, 0},
      {"00000000002147483647", true, 2147483647},
      {"-00000000002147483648", true, -2147483647 - 1},
      {"000000000002147483648", false, 0},
      {"4294967296", false, 0},
      {"9999999999", false, 0},
      {"21474836470", false, 0},
  };
  std::size_t const buffers[] = {1, 2, 3, 4, 5, 7, 8, 11, 13,
                                 InputFile::kDefaultBufferSize};
  for (Case const& c : cases) {
    for (std::size_t const buffer : buffers) {
      for (std::size_t pad = 0; pad < 14; ++pad) {
        SCOPED_TRACE(c.text + " in blocks of " + std::to_string(buffer) +
                     " after " + std::to_string(pad) + " spaces");
        TempDir dir;
        // Room after the pair, so that a large block holds it whole with
        // bytes to spare.
        writeFile(dir / "q", std::string(pad, ' ') + "1 " + c.text +
                                 " 5 5\n" + std::string(40, ' '));
        InputFile input(buffer);
        ASSERT_TRUE(input.open((dir / "q").string().c_str()).ok());
        QueryReader reader(input);
        std::int32_t slot = 0;
        std::int32_t bucket = 0;
        std::uint64_t line = 0;
        bool const read = reader.next(&slot, &bucket, &line);
        ASSERT_EQ(read, c.in_range);
        if (c.in_range) {
          EXPECT_EQ(slot, 1);
          EXPECT_EQ(bucket, c.value);
          EXPECT_TRUE(reader.next(&slot, &bucket, &line));
          EXPECT_EQ(bucket, 5);
          EXPECT_FALSE(reader.next(&slot, &bucket, &line));
          EXPECT_EQ(reader.stop(), QueryReader::Stop::kEnd);
        } else {
          EXPECT_EQ(reader.stop(), QueryReader::Stop::kOutOfRange);
          EXPECT_EQ(reader.item(), c.text);
        }
      }
    }
  }
}

TEST(QueryReaderTest, ReadErrorAfterTheFirstBlockEndsThePairs) {
  TempDir dir;
  writeFile(dir / "q", "1 2\n3 4\n1 5\n2 6\n");
  // The first block is read at the open; the read of the second fails.
  FaultFileSystem file_system;
  file_system.failCall(FaultFileSystem::Call::kRead, 2, EIO);
  InputFile input(10, file_system);
  ASSERT_TRUE(input.open((dir / "q").string().c_str()).ok());
  QueryReader reader(input);
  std::int32_t slot = 0;
  std::int32_t bucket = 0;
  std::uint64_t line = 0;
  ASSERT_TRUE(reader.next(&slot, &bucket, &line));
  EXPECT_EQ(std::make_pair(slot, bucket), std::make_pair(1, 2));
  ASSERT_TRUE(reader.next(&slot, &bucket, &line));
  EXPECT_EQ(std::make_pair(slot, bucket), std::make_pair(3, 4));
  // "1 " ends the first block: the failed read gives no pair.
  EXPECT_FALSE(reader.next(&slot, &bucket, &line));
  EXPECT_EQ(reader.status().code(), EIO);
}

}  // namespace

}  // namespace acesso
