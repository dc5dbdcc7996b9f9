// SPDX-License-Identifier: MIT
#include "io/input_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "broken_reads.h"
#include "test_files.h"

namespace acesso {

namespace {

// What the reads give: every block's bytes, joined.
std::string readAll(InputFile& input) {
  std::string bytes;
  do {
    bytes.append(input.begin(), input.end());
    input.advance(input.end());
  } while (input.refill());
  return bytes;
}

TEST(InputFileTest, ReadsTheWholeFileInBlocks) {
  TempDir dir;
  char const kBytes[] = "0123456789abcdefghij\r\n\x1a\0end";
  std::string const bytes(kBytes, sizeof kBytes - 1);
  writeFile(dir / "f", bytes);
  for (std::size_t const block : {1u, 7u, 20u, 64u}) {
    SCOPED_TRACE(block);
    InputFile input(block);
    ASSERT_TRUE(input.open((dir / "f").string().c_str()).ok());
    EXPECT_EQ(readAll(input), bytes);
    EXPECT_TRUE(input.status().ok());
    EXPECT_FALSE(input.refill());  // the end stays the end
  }
}

TEST(InputFileTest, ReportsFilesThatCannotBeRead) {
  TempDir dir;
  InputFile missing;
  std::string const name = (dir / "missing").string();
  EXPECT_FALSE(missing.open(name.c_str()).ok());
  EXPECT_EQ(missing.status().code(), ENOENT);
  EXPECT_EQ(missing.status().file(), name);  // as messages name it
  // A directory opens on some systems but cannot be read: either way it is
  // refused before any of it is used.
  InputFile directory;
  EXPECT_FALSE(directory.open(dir.path().string().c_str()).ok());
  EXPECT_NE(directory.status().code(), 0);
}

TEST(InputFileTest, ReadErrorAfterTheFirstBlockFailsAndKeepsTheReason) {
  TempDir dir;
  writeFile(dir / "f", std::string(100, 'x'));
  int const fd = nextDescriptor();
  InputFile input(16);
  ASSERT_TRUE(input.open((dir / "f").string().c_str()).ok());
  if (!breakReads(fd, dir / "f")) GTEST_SKIP() << "no failing reads here";
  EXPECT_EQ(std::string(input.begin(), input.end()), std::string(16, 'x'));
  input.advance(input.end());
  EXPECT_FALSE(input.refill());
  EXPECT_FALSE(input.status().ok());
  EXPECT_NE(input.status().code(), 0);
  EXPECT_EQ(input.status().file(), (dir / "f").string());
  EXPECT_EQ(input.begin(), input.end());
  EXPECT_FALSE(input.refill());  // a failed file stays failed
  EXPECT_FALSE(input.status().ok());
}

}  // namespace

}  // namespace acesso
