// SPDX-License-Identifier: MIT
#include "load/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fault_file_system.h"
#include "test_files.h"

namespace acesso {

namespace {

// Every line that LineReader gives for the bytes, read through a buffer of
// the given size so that lines cross block boundaries. held_first reads as
// the load does: each line by nextHeld when the buffer holds it whole, by
// next otherwise.
std::vector<std::string> lines(std::string const& bytes, std::size_t buffer,
                               bool held_first = false) {
  TempDir dir;
  writeFile(dir / "in", bytes);
  InputFile input(buffer);
  EXPECT_TRUE(input.open((dir / "in").string().c_str()).ok());
  LineReader reader(input);
  std::vector<std::string> result;
  std::string_view line;
  while ((held_first && reader.nextHeld(&line)) || reader.next(&line)) {
    result.emplace_back(line);
  }
  EXPECT_TRUE(input.status().ok());
  return result;
}

using Lines = std::vector<std::string>;

class LineReaderTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LineReaderTest, SplitsAndCutsLines) {
  std::string const s72 = std::string(71, 'a') + '1';
  std::string const huge =
      std::string(71, 'b') + '2' + std::string(200000, 'c');
  struct Case {
    char const* what;
    std::string bytes;
    Lines expected;
  } const cases[] = {
      {"nothing", "", {}},
      {"LF ends", "ab\ncd\n", {"ab", "cd"}},
      {"CR LF ends", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"no final line end", "ab\ncd", {"ab", "cd"}},
      {"final CR without LF", "ab\r", {"ab"}},
      {"empty lines", "\n\r\n\r", {"", "", ""}},
      {"CR inside kept", "a\rb\n", {"a\rb"}},
      {"two CRs: one belongs to the end", "ab\r\r\n", {"ab\r"}},
      // A line is kept to the bytes that its columns take at most in UTF-8
      // characters; the load cuts the kept part in bytes from it.
      {"a line past 72 kept whole", s72 + "tail\nnext\n",
       {s72 + "tail", "next"}},
      {"CR after column 72", s72 + "\r\n", {s72}},
      {"huge line skipped past the kept bytes",
       huge + "\r\nafter\n",
       {huge.substr(0, kMaxColumnBytes), "after"}},
      {"NUL cuts", std::string("ab\0cd\n\0x\n", 9), {"ab", ""}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines(c.bytes, GetParam()), c.expected);
    EXPECT_EQ(lines(c.bytes, GetParam(), true), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, LineReaderTest,
                         ::testing::Values(1, 2, 3, 71, 73,
                                           InputFile::kDefaultBufferSize));

TEST(LineReaderTest, NextHeldGivesOnlyALineThatTheBufferHoldsWhole) {
  TempDir dir;
  writeFile(dir / "in", "ab\r\ncd\nlast");
  InputFile input(6);
  ASSERT_TRUE(input.open((dir / "in").string().c_str()).ok());
  LineReader reader(input);
  std::string_view line;
  ASSERT_TRUE(reader.nextHeld(&line));  // the buffer holds "ab\r\ncd"
  EXPECT_EQ(line, "ab");
  EXPECT_FALSE(reader.nextHeld(&line));  // "cd" runs past it
  EXPECT_EQ(std::string(input.begin(), input.end()), "cd");
  ASSERT_TRUE(reader.next(&line));
  EXPECT_EQ(line, "cd");
  // The buffer holds "last" and then nothing: its line has no LF.
  EXPECT_FALSE(reader.nextHeld(&line));
  ASSERT_TRUE(reader.next(&line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(reader.nextHeld(&line));
  EXPECT_FALSE(reader.next(&line));
  EXPECT_TRUE(input.status().ok());
}

TEST(LineReaderTest, ReadErrorAfterTheFirstBlockEndsTheLines) {
  TempDir dir;
  writeFile(dir / "in", "one\ntwo\nthree\nfour\nfive\n");
  // The first block is read at the open; the read of the second fails.
  FaultFileSystem file_system;
  file_system.failCall(FaultFileSystem::Call::kRead, 2, EIO);
  InputFile input(10, file_system);
  ASSERT_TRUE(input.open((dir / "in").string().c_str()).ok());
  LineReader reader(input);
  std::string_view line;
  ASSERT_TRUE(reader.next(&line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(reader.next(&line));
  EXPECT_EQ(line, "two");
  // "th" is the end of the first block: the failed read gives no line.
  EXPECT_FALSE(reader.next(&line));
  EXPECT_EQ(input.status().code(), EIO);
}

}  // namespace

}  // namespace acesso
