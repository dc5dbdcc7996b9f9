// SPDX-License-Identifier: MIT
#include "io/block_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "port/file_system.h"
#include "test_files.h"

#ifndef _WIN32
#include <unistd.h>
#endif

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
// written after it, not even an empty piece that would clear it, whether the
// failed piece was written in the caller or on the writer's thread.
TEST(BlockWriterTest, KeepsTheFirstFailureAndWritesNoMore) {
  for (bool const started : {false, true}) {
    SCOPED_TRACE(started ? "started" : "written");
    std::unique_ptr<WritableFile> full = openToWrite("/dev/full");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    BlockWriter writer(full.get());
    EXPECT_TRUE(writer.write("", 0).ok());  // nothing written, nothing failed
    if (started) {
      writer.start("first", 5);
      EXPECT_FALSE(writer.wait().ok());
    } else {
      EXPECT_FALSE(writer.write("first", 5).ok());
    }
    EXPECT_EQ(writer.status().code(), ENOSPC);
    EXPECT_EQ(writer.status().file(), "/dev/full");
    writer.start("", 0);
    EXPECT_FALSE(writer.wait().ok());
    EXPECT_FALSE(writer.write("second", 6).ok());
    EXPECT_EQ(writer.status().code(), ENOSPC);
  }
}

#ifndef _WIN32
// A started piece is written while the caller goes on: here the pipe's
// reader starts only after start has returned with far more bytes than a
// pipe holds. What is written next waits for it, so the reader gets every
// piece in order, and ending the writer waits for the piece in flight.
TEST(BlockWriterTest, StartedPiecesGoOnWhileTheCallerDoesAndKeepTheOrder) {
  for (bool const waited : {false, true}) {
    SCOPED_TRACE(waited ? "waited for" : "left in flight at the end");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::FILE* const in = ::fdopen(ends[0], "rb");
    ASSERT_TRUE(in != nullptr);
    // The pipe's end opened by its name, as the file system opens a file.
    std::unique_ptr<WritableFile> out =
        openToWrite("/dev/fd/" + std::to_string(ends[1]));
    ::close(ends[1]);
    if (out == nullptr) GTEST_SKIP() << "no /dev/fd here";
    std::string const big(std::size_t{1} << 20, 'b');
    std::string const last(std::size_t{1} << 18, 'l');
    std::string got;
    std::thread reader;
    {
      BlockWriter writer(out.get());
      EXPECT_TRUE(writer.write("head", 4).ok());
      writer.start(big.data(), big.size());
      reader = std::thread([&got, in] {
        char piece[4096];
        for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, in)) > 0;) {
          got.append(piece, n);
        }
      });
      EXPECT_TRUE(writer.write("middle", 6).ok());
      writer.start(last.data(), last.size());
      if (waited) {
        EXPECT_TRUE(writer.wait().ok());
      }
    }
    EXPECT_TRUE(out->close().ok());  // the reader ends at the pipe's end
    reader.join();
    EXPECT_TRUE(got == "head" + big + "middle" + last);
    std::fclose(in);
  }
}
#endif

}  // namespace

}  // namespace acesso
