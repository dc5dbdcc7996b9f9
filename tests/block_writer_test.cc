// SPDX-License-Identifier: MIT
#include "io/block_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "port/file_system.h"
#include "test_files.h"

namespace acesso {

namespace {

// path opened for writing through the system's file system, as the
// writer's owners open their files; null when it cannot be opened.
std::unique_ptr<WritableFile> openToWrite(std::string const& path) {
  std::unique_ptr<WritableFile> file;
  (void)FileSystem::system().openToWrite(path.c_str(), WriteOpen::kEmptied,
                                         &file);
  return file;
}

// Pieces of every size from empty to a few KiB, each of its own byte, so
// that a piece written twice, lost, cut or out of order shows in the file,
// and each on the file as soon as its write returns.
TEST(BlockWriterTest, WritesEveryPieceOnceInOrderBeforeReturning) {
  TempDir dir;
  std::string const path = (dir / "out").string();
  std::unique_ptr<WritableFile> file = openToWrite(path);
  ASSERT_NE(file, nullptr);
  BlockWriter writer(file.get());
  std::string expected;
  for (std::size_t i = 0; i < 40; ++i) {
    std::string const piece((i * 397) % 5000, static_cast<char>('A' + i % 26));
    expected += piece;
    ASSERT_TRUE(writer.write(piece.data(), piece.size()).ok()) << i;
    ASSERT_EQ(readFile(path).size(), expected.size()) << i;
  }
  EXPECT_TRUE(file->close().ok());
  EXPECT_TRUE(readFile(path) == expected);
}

// The first failure stays, names the stream as given, and nothing is
// written after it, not even an empty piece that would clear it.
TEST(BlockWriterTest, KeepsTheFirstFailureAndWritesNoMore) {
  std::unique_ptr<WritableFile> full = openToWrite("/dev/full");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  BlockWriter writer(full.get());
  EXPECT_TRUE(writer.write("", 0).ok());  // nothing written, nothing failed
  EXPECT_FALSE(writer.write("first", 5).ok());
  EXPECT_EQ(writer.status().code(), ENOSPC);
  EXPECT_EQ(writer.status().file(), "/dev/full");
  EXPECT_FALSE(writer.write("", 0).ok());
  EXPECT_FALSE(writer.write("second", 6).ok());
  EXPECT_EQ(writer.status().code(), ENOSPC);
}

}  // namespace

}  // namespace acesso
