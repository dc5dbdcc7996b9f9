// SPDX-License-Identifier: MIT
#include "io/block_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "test_files.h"

namespace acesso {

namespace {

// path opened for writing without stdio's own buffer, as the writer's
// owners open their streams; null when it cannot be opened.
std::FILE* openUnbuffered(std::string const& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// Blocks of every size from empty to full, each of its own byte, so that a
// block written twice, lost or out of order shows in the file.
TEST(BlockWriterTest, WritesEveryBlockOnceInOrder) {
  constexpr std::size_t kSize = 64;
  TempDir dir;
  std::string const path = (dir / "out").string();
  std::FILE* file = openUnbuffered(path);
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    BlockWriter writer(file, kSize, "out");
    for (std::size_t i = 0; i < 3 * kSize; ++i) {
      std::size_t const n = (i * 37) % (kSize + 1);
      char const byte = static_cast<char>('A' + i % 26);
      std::memset(writer.block(), byte, n);
      expected.append(n, byte);
      ASSERT_TRUE(writer.submit(n).ok()) << i;
      if (i % 50 == 0) {
        ASSERT_TRUE(writer.wait().ok());
      }
    }
    std::memcpy(writer.block(), "tail", 4);
    expected += "tail";
    ASSERT_TRUE(writer.finish(4).ok());
  }
  std::fclose(file);
  EXPECT_TRUE(readFile(path) == expected);
}

// Output shorter than a block is written by the caller, in one piece.
TEST(BlockWriterTest, FinishWritesAShortOutputAtOnce) {
  TempDir dir;
  std::string const path = (dir / "out").string();
  std::FILE* file = openUnbuffered(path);
  ASSERT_NE(file, nullptr);
  BlockWriter writer(file, 16, "out");
  std::memcpy(writer.block(), "short", 5);
  ASSERT_TRUE(writer.finish(5).ok());
  EXPECT_EQ(readFile(path), "short");  // before the writer ends
  std::memcpy(writer.block(), " more", 5);
  ASSERT_TRUE(writer.finish(5).ok());
  EXPECT_EQ(readFile(path), "short more");
  std::fclose(file);
}

TEST(BlockWriterTest, FailureShowsAtTheNextBlockAndStopsTheWrites) {
  std::FILE* full = openUnbuffered("/dev/full");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  BlockWriter writer(full, 16, "out");
  std::memcpy(writer.block(), "first", 5);
  EXPECT_TRUE(writer.submit(5).ok());  // its write has not been seen yet
  EXPECT_FALSE(writer.submit(5).ok());
  EXPECT_EQ(writer.status().code(), ENOSPC);
  EXPECT_FALSE(writer.wait().ok());
  EXPECT_EQ(writer.status().code(), ENOSPC);
  EXPECT_EQ(writer.status().file(), "out");
  std::fclose(full);
}

// The last piece's failure shows when it is finished, whether a block went
// before it or not.
TEST(BlockWriterTest, FinishShowsTheLastPiecesFailure) {
  for (bool block_before : {false, true}) {
    SCOPED_TRACE(block_before);
    std::FILE* full = openUnbuffered("/dev/full");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    BlockWriter writer(full, 16, "out");
    EXPECT_TRUE(writer.wait().ok());     // nothing handed over, nothing failed
    if (block_before) writer.submit(0);  // makes the second buffer only
    std::memcpy(writer.block(), "last", 4);
    EXPECT_FALSE(writer.finish(4).ok());
    EXPECT_EQ(writer.status().code(), ENOSPC);
    std::fclose(full);
  }
}

// Ending the writer with a block in flight waits for that block.
TEST(BlockWriterTest, EndingWaitsForTheBlockInFlight) {
  TempDir dir;
  std::string const path = (dir / "out").string();
  std::FILE* file = openUnbuffered(path);
  ASSERT_NE(file, nullptr);
  std::string const text(1 << 20, 'x');
  {
    BlockWriter writer(file, text.size(), "out");
    std::memcpy(writer.block(), text.data(), text.size());
    ASSERT_TRUE(writer.submit(text.size()).ok());
  }
  std::fclose(file);
  EXPECT_EQ(readFile(path).size(), text.size());
}

}  // namespace

}  // namespace acesso
