/*
 * Checks two questions about open streams on real files in a temporary directory: whether two
 * streams lead to the same file, and whether a stream is the file that a path names. The answer
 * follows the file itself, not the handle or the spelling of the path, so a second open and a hard
 * link both match. A missing path, a directory, a device and a pipe all give false.
 */
#include "port/stream_destination.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "test_files.h"

namespace acesso {

namespace {

TEST(StreamDestinationTest, TellsOneFileFromTwo) {
  TempDir dir;
  std::string const one = (dir / "one").string();
  std::string const two = (dir / "two").string();
  std::FILE* first = std::fopen(one.c_str(), "wb");
  std::FILE* again = std::fopen(one.c_str(), "ab");  // the same file
  std::FILE* other = std::fopen(two.c_str(), "wb");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(sameDestination(first, first));
  EXPECT_TRUE(sameDestination(first, again));
  EXPECT_FALSE(sameDestination(first, other));
  EXPECT_FALSE(sameDestination(other, again));
  std::fclose(first);
  std::fclose(again);
  std::fclose(other);
}

TEST(StreamDestinationTest, TellsWhetherAStreamIsANamedFile) {
  TempDir dir;
  std::string const one = (dir / "one").string();
  std::string const two = (dir / "two").string();
  std::string const link = (dir / "link").string();
  std::FILE* stream = std::fopen(one.c_str(), "ab");
  ASSERT_NE(stream, nullptr);
  writeFile(two, "");
  // The open above has already created the file, which a hard link needs.
  std::filesystem::create_hard_link(one, link);
  EXPECT_TRUE(streamIsFile(stream, one.c_str()));
  EXPECT_TRUE(streamIsFile(stream, link.c_str()));
  EXPECT_FALSE(streamIsFile(stream, two.c_str()));
  EXPECT_FALSE(streamIsFile(stream, (dir / "none").string().c_str()));
  EXPECT_FALSE(streamIsFile(stream, dir.path().string().c_str()));
  std::fclose(stream);
}

TEST(StreamDestinationTest, ADeviceOrAPipeIsNoNamedFile) {
#ifdef _WIN32
  char const* const null_device = "NUL";
#else
  char const* const null_device = "/dev/null";
#endif
  std::FILE* device = std::fopen(null_device, "wb");
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(streamIsFile(device, null_device));
  std::fclose(device);
#ifndef _WIN32
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::FILE* pipe_end = fdopen(ends[1], "wb");
  ASSERT_NE(pipe_end, nullptr);
  // On Linux this path leads back to the very pipe that the stream holds, so a mismatch of names
  // cannot explain the false.
  std::string const name = "/dev/fd/" + std::to_string(ends[1]);
  EXPECT_FALSE(streamIsFile(pipe_end, name.c_str()));
  // This closes ends[1] too, which the stream owns since fdopen; only the reading end is left.
  std::fclose(pipe_end);
  close(ends[0]);
#endif
}

}  // namespace

}  // namespace acesso
