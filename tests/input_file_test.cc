// SPDX-License-Identifier: MIT
#include "io/input_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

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

#ifndef _WIN32
// A pipe gives what its writer has written so far, one read at a time: no
// call waits for more while bytes are in hand, and fewer bytes than asked
// for are no end. Were a read to wait for a whole block, the writer's
// watchdog would end the pipe, and the case would see its end too early.
TEST(InputFileTest, PipeGivesWhatHasComeWithoutWaitingForMore) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::mutex mu;
  std::condition_variable done_cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mu);
    done_cv.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
    close(ends[1]);
  });
  auto const put = [&](char const* bytes) {
    ASSERT_EQ(write(ends[1], bytes, std::strlen(bytes)),
              static_cast<ssize_t>(std::strlen(bytes)));
  };
  put("ab\n");
  InputFile input(64);
  std::string const name = "/dev/fd/" + std::to_string(ends[0]);
  ASSERT_TRUE(input.open(name.c_str()).ok());
  EXPECT_FALSE(input.regular());
  EXPECT_EQ(std::string(input.begin(), input.end()), "ab\n");
  EXPECT_TRUE(input.mayWait());
  char got[64];
  // What is held is given without a read.
  input.advance(input.begin() + 1);
  EXPECT_EQ(std::string(got, input.read(got, sizeof got)), "b\n");
  EXPECT_FALSE(input.atEnd());
  put("cd");
  EXPECT_EQ(std::string(got, input.read(got, sizeof got)), "cd");
  put("ef\n");
  EXPECT_TRUE(input.refill());
  EXPECT_EQ(std::string(input.begin(), input.end()), "ef\n");
  input.advance(input.end());
  EXPECT_FALSE(input.atEnd());
  {
    std::lock_guard<std::mutex> lock(mu);
    done = true;
  }
  done_cv.notify_all();
  watchdog.join();  // closes the writing end
  EXPECT_EQ(input.read(got, sizeof got), 0u);
  EXPECT_TRUE(input.atEnd());
  EXPECT_TRUE(input.status().ok());
  input.close();
  close(ends[0]);
}
#endif

}  // namespace

}  // namespace acesso
