// SPDX-License-Identifier: MIT
#include "io/input_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "fault_file_system.h"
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

// A text file skips a UTF-8 byte-order mark at its very start, whether its
// bytes are taken block by block or read into a caller's buffer; anywhere
// else, and in a file of bytes, the mark is read as it is.
TEST(InputFileTest, SkipsTheByteOrderMarkOfATextFileAtItsStartOnly) {
  std::string const mark = "\xef\xbb\xbf";
  struct Case {
    char const* what;
    std::string bytes;
    std::string text;  // as a text file reads
  } const cases[] = {
      {"at the start", mark + "1 1\n", "1 1\n"},
      {"alone", mark, ""},
      {"twice", mark + mark + "x", mark + "x"},
      {"after a byte", "1" + mark + " 1", "1" + mark + " 1"},
      {"a part of one", "\xef\xbb" + std::string(" 1"), "\xef\xbb 1"},
      {"none", "1 1", "1 1"},
  };
  using Mark = InputFile::ByteOrderMark;
  TempDir dir;
  std::string const name = (dir / "f").string();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir / "f", c.bytes);
    for (std::size_t const block : {3u, 4u, 64u}) {
      SCOPED_TRACE(block);
      InputFile text(block);
      ASSERT_TRUE(text.open(name.c_str(), Mark::kSkipped).ok());
      EXPECT_EQ(readAll(text), c.text);
      InputFile bytes(block);
      ASSERT_TRUE(bytes.open(name.c_str()).ok());
      EXPECT_EQ(readAll(bytes), c.bytes);
    }
    InputFile text;
    ASSERT_TRUE(text.open(name.c_str(), Mark::kSkipped).ok());
    char got[64];
    EXPECT_EQ(std::string(got, text.read(got, sizeof got)), c.text);
  }
}

#ifndef _WIN32
// A FIFO opens at once, with no writer yet; its first read waits for one,
// and does not take the missing writer for the end of the file.
TEST(InputFileTest, FifoOpensWithoutWaitingForItsWriter) {
  TempDir dir;
  std::string const name = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  InputFile input;
  ASSERT_TRUE(
      input.open(name.c_str(), InputFile::ByteOrderMark::kSkipped).ok());
  // The mark comes in two writes, which the first read may take apart.
  std::thread writer([&name] {
    std::FILE* const fifo = std::fopen(name.c_str(), "wb");
    if (fifo == nullptr) return;
    std::fputs("\xef", fifo);
    std::fflush(fifo);
    std::fputs(
        "\xbb\xbf"
        "1 1\n",
        fifo);
    std::fclose(fifo);
  });
  EXPECT_EQ(readAll(input), "1 1\n");
  writer.join();
  EXPECT_TRUE(input.status().ok());
}
#endif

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

// Faults of the open and of the reads, put in by the file system: the bytes
// read before a failure are given, the first failure is the status, named
// as the file was, and a failed file reads no more. A file that shrinks
// between two reads just ends sooner. Each is read both block by block and
// straight into a caller's buffer.
TEST(InputFileTest, FaultsOfTheOpenAndTheReadsAreKeptFromTheFirst) {
  using Call = FaultFileSystem::Call;
  TempDir dir;
  std::string const name = (dir / "f").string();
  std::string const bytes(100, 'x');
  struct Case {
    char const* what;
    std::function<void(FaultFileSystem&)> faults;
    int open_code;      // the open's failure, 0 for none
    std::size_t given;  // bytes given before the end or the failure
    int code;           // the status at the end
  } const cases[] = {
      {"no fault", [](FaultFileSystem&) {}, 0, 100, 0},
      {"the open fails",
       [](FaultFileSystem& fs) { fs.failCall(Call::kOpen, 1, EMFILE); }, EMFILE,
       0, EMFILE},
      {"the first read fails",
       [](FaultFileSystem& fs) { fs.failCall(Call::kRead, 1, EACCES); }, EACCES,
       0, EACCES},
      {"the second read fails",
       [](FaultFileSystem& fs) { fs.failCall(Call::kRead, 2, EIO); }, 0, 16,
       EIO},
      {"two reads fail: the first is kept",
       [](FaultFileSystem& fs) {
         fs.failCall(Call::kRead, 2, EIO);
         fs.failCall(Call::kRead, 3, ENOSPC);
       },
       0, 16, EIO},
      {"the file shrinks after its first read",
       [&name](FaultFileSystem& fs) { fs.shrinkAfterRead(name, 1, 20); }, 0, 20,
       0},
  };
  writeFile(dir / "f", bytes);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool const into_buffer : {false, true}) {
      SCOPED_TRACE(into_buffer ? "into a buffer" : "block by block");
      writeFile(dir / "f", bytes);
      FaultFileSystem file_system;
      c.faults(file_system);
      InputFile input(16, file_system);
      Status const opened = input.open(name.c_str());
      EXPECT_EQ(opened.code(), c.open_code);
      std::string got;
      if (into_buffer) {
        char buffer[40];
        for (std::size_t n; (n = input.read(buffer, sizeof buffer)) > 0;) {
          got.append(buffer, n);
        }
      } else {
        got = readAll(input);
      }
      EXPECT_EQ(got, bytes.substr(0, c.given));
      EXPECT_EQ(input.status().code(), c.code);
      if (c.code != 0) {
        EXPECT_EQ(input.status().file(), name);
      }
      // Failed or at its end, the file reads no more.
      int const reads = file_system.calls(Call::kRead);
      EXPECT_FALSE(input.refill());
      EXPECT_EQ(input.begin(), input.end());
      EXPECT_EQ(file_system.calls(Call::kRead), reads);
      EXPECT_EQ(input.status().code(), c.code);
    }
  }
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
