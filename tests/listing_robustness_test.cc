// SPDX-License-Identifier: MIT
// The listing when its surroundings are hostile or unusual: where standard
// error goes, a data file emptied while the listing runs, a bus error sent
// while it waits, an address space too small to map the data file. Each case
// runs the built program in a temporary tree, as program_test.cc does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#endif

#include "program_runner.h"
#include "program_tree.h"
#include "sanitizers.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// The n-th invented student (from 1): its record line and its text form.
std::string line(int n) {
  return recordLine(std::to_string(2000000 + n), "Aluna " + std::to_string(n),
                    "Rua " + std::to_string(n),
                    static_cast<char>('0' + n % 10));
}
std::string text(int n) {
  return std::to_string(2000000 + n) + " " +
         pad("Aluna " + std::to_string(n), 32) + " " +
         pad("Rua " + std::to_string(n), 32) + " " + std::to_string(n % 10);
}

std::string students(int count) {
  std::string all;
  for (int n = 1; n <= count; ++n) all += line(n) + "\n";
  return all;
}
std::string echo(int count) {
  std::string all;
  for (int n = 1; n <= count; ++n) all += text(n) + "\n";
  return all;
}

// The miss of the pair (s, b) that begins on line of the query file.
std::string pastEnd(int line, int b, int s) {
  return "acesso-direto: ../TORVA33.TXT:" + std::to_string(line) + ": Bucket " +
         std::to_string(b) + " Slot " + std::to_string(s) +
         ": the data file ends before this bucket\n";
}

class ListingRobustnessTest : public ProgramTree {};

// Hits and misses alternate, with enough misses that their lines fill the
// gathered error text several times over.
TEST_F(ListingRobustnessTest, MissLinesReadInOrderWhereverTheStreamsGo) {
  int const records = 30;  // buckets 1 to 10
  std::string queries;
  std::string listing = "\n";   // standard output alone
  std::string misses;           // standard error alone
  std::string together = "\n";  // both in one file
  for (int k = 0; k < 3000; ++k) {
    int const n = k % records + 1;
    int const b = k % 2 == 0 ? (n + 2) / 3 : 11 + k;
    int const s = (n - 1) % 3 + 1;
    queries += std::to_string(s) + " " + std::to_string(b) + "\n";
    std::string const record = heading(b, s) + (b <= 10 ? text(n) : "") + " \n";
    listing += record;
    together += record;
    if (b > 10) {
      misses += pastEnd(k + 1, b, s);
      together += pastEnd(k + 1, b, s);
    }
  }
  writeFile(student_file(), students(records));
  writeFile(query_file(), queries);

  RunOptions apart;
  RunResult const separate = runProgram(work(), apart);
  EXPECT_EQ(separate.status, 0);
  EXPECT_EQ(separate.out, echo(records) + listing);
  EXPECT_EQ(separate.err, misses);

  RunOptions joined;
  joined.stderr_to_stdout = true;
  RunResult const one_file = runProgram(work(), joined);
  EXPECT_EQ(one_file.status, 0);
  EXPECT_EQ(one_file.out, echo(records) + together);
}

#ifndef _WIN32

// Opens the FIFO at path for writing as soon as a reader has it open, then
// runs meanwhile, writes bytes into it and closes it. False when no reader
// came within half a minute.
template <typename Meanwhile>
bool feedFifo(fs::path const& path, std::string const& bytes,
              Meanwhile meanwhile) {
  auto const deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int fd;
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  meanwhile();
  ::fcntl(fd, F_SETFL, 0);
  bool const written = ::write(fd, bytes.data(), bytes.size()) ==
                       static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return written;
}

// The program opens the query file, a FIFO, before the load, and the data
// file after it; the FIFO's first read holds the listing until the pairs
// come, and meanwhile the data file is emptied.
TEST_F(ListingRobustnessTest, DataFileEmptiedWhileTheListingWaits) {
  writeFile(student_file(), students(9));
  makeFifo(query_file());
  StartedProgram program(work());
  bool const fed = feedFifo(query_file(), "1 1\n3 2\n2 3\n", [&] {
    // The load is done, its echo out and its data file in place; the
    // listing waits for the pairs, as it has for a twentieth of a second.
    std::error_code no_file;
    int steady = 0;
    for (int tries = 0; tries < 30000 && steady < 50; ++tries) {
      bool const waits = program.outputSize() == echo(9).size() &&
                         fs::file_size(data_file(), no_file) == 3u * 268 &&
                         processState(program.pid()) == 'S';
      steady = waits ? steady + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fs::resize_file(data_file(), 0);
  });
  ASSERT_TRUE(program.endsWithin(60));
  RunResult const r = program.wait();
  ASSERT_TRUE(fed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, echo(9) + "\n" + heading(1, 1) + " \n" + heading(2, 3) +
                       " \n" + heading(3, 2) + " \n");
  EXPECT_EQ(r.err, pastEnd(1, 1, 1) + pastEnd(2, 2, 3) + pastEnd(3, 3, 2));
  EXPECT_EQ(fs::file_size(data_file()), 0u);
}

// A SIGBUS that another process sends while the listing waits for its query
// file, a FIFO, to have a writer or to give its pairs: the mapping's guard
// takes it for no fault and interrupts no wait. At its default action it ends
// the program as a bus error does; ignored, it changes nothing.
// Why a SIGBUS sent from outside cannot be tested here, or empty: valgrind
// fails its own client_syscall assertion, now and then, on a fault's signal
// sent from outside while a thread of the program waits in a system call,
// whether the program ignores the signal or not, and then exits with a
// report instead of going on or ending by the signal.
std::string whyNoSentBusError() {
  if (std::getenv("ACESSO_PROGRAM_WRAPPER") == nullptr) return std::string();
  return "under a wrapper such as valgrind, which now and then fails its own "
         "assertion on a SIGBUS sent from outside while the program waits in "
         "a system call";
}

void sendBusErrorWhileTheListingWaits(ProgramTree const& tree, bool ignored) {
  std::string const listing = "\n" + heading(1, 1) + text(1) + " \n";
  struct Case {
    char const* what;
    bool opened;  // the FIFO has its writer: the wait is in the read
  } const cases[] = {
      {"waiting for a writer", false},
      {"waiting to read", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path const query_file = tree.query_file();
    writeFile(tree.student_file(), students(3));
    fs::remove(query_file);
    makeFifo(query_file);
    RunOptions options;
    if (ignored) options.ignored_signals = {SIGBUS};
    StartedProgram program(tree.work(), options);
    // The load is done and its echo out; the program sleeps in the wait
    // for the FIFO's writer, or in its read.
    auto const waiting = [&] {
      for (int tries = 0; tries < 30000; ++tries) {
        if (program.outputSize() == echo(3).size() &&
            processState(program.pid()) == 'S') {
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    bool fed = false;
    if (c.opened) {
      // An ended program reads nothing: no pairs are written then.
      fed = feedFifo(query_file, ignored ? "1 1\n" : "", [&] {
        waiting();
        program.sendSignal(SIGBUS);
        if (!ignored) program.endsWithin(60);
      });
    } else {
      waiting();
      program.sendSignal(SIGBUS);
      if (ignored) {
        fed = feedFifo(query_file, "1 1\n", [] {});
      } else {
        fed = true;
        // The program, ended, never opens the FIFO: a writer's open that
        // does not wait tells that no reader has it.
        program.endsWithin(60);
        int const fd = ::open(query_file.c_str(), O_WRONLY | O_NONBLOCK);
        EXPECT_LT(fd, 0);
        if (fd >= 0) ::close(fd);
      }
    }
    EXPECT_TRUE(fed);
    ASSERT_TRUE(program.endsWithin(60));
    RunResult const r = program.wait();
    if (ignored) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, echo(3) + listing);
      EXPECT_EQ(r.err, "");
      continue;
    }
    // A sanitizer's own handler reports the signal and exits; qemu-user
    // says that the program died of it. The program writes no line.
    if (kSanitizerTakesSignals) {
      EXPECT_NE(r.status, 0);
    } else {
      EXPECT_EQ(r.signal, SIGBUS);
    }
    EXPECT_EQ(r.out, echo(3));
    EXPECT_EQ(r.err.find("acesso-direto:"), std::string::npos) << r.err;
  }
}

TEST_F(ListingRobustnessTest, SentBusErrorEndsTheRunAsABusError) {
#ifdef ACESSO_TEST_TSAN
  GTEST_SKIP() << "ThreadSanitizer holds a signal sent during a blocking "
                  "call back until the call returns, and the wait for the "
                  "FIFO's writer never returns";
#endif
  if (underQemu()) {
    GTEST_SKIP() << "qemu-user at times holds a signal sent during a "
                    "blocking call back until the call returns, as "
                    "ThreadSanitizer does, when the machine is busy";
  }
  if (std::string const why = whyNoSentBusError(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  sendBusErrorWhileTheListingWaits(*this, false);
}

TEST_F(ListingRobustnessTest, IgnoredSentBusErrorChangesNothing) {
  if (kSanitizerTakesSignals) {
    GTEST_SKIP() << "a sanitizer handles SIGBUS itself, even where the "
                    "program starts with it ignored";
  }
  if (underQemu()) {
    GTEST_SKIP() << "qemu-user does not keep ignored a SIGBUS that the "
                    "program starts with ignored, so the program sees it at "
                    "its default action";
  }
  if (std::string const why = whyNoSentBusError(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  sendBusErrorWhileTheListingWaits(*this, true);
}

// A data file larger than the address space that the program may use (16
// MiB more than this build needs to start): the mapping fails, and the
// listing reads it through the stream instead.
TEST_F(ListingRobustnessTest, AddressSpaceTooSmallForTheMapping) {
  if (std::string const why = whyNoAddressSpaceLimit(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  std::uint64_t const starts = startingAddressSpace();
  ASSERT_GT(starts, 0u) << "the program starts in no address space";
  std::uint64_t const limit = starts + (16u << 20);
  int const records = 3 * 130000;  // 34,840,000 bytes of buckets
  if (limit >= 34840000u) {
    GTEST_SKIP() << "this build needs " << (starts >> 10)
                 << " KiB to start, too much for a data file of 34,840,000 "
                    "bytes not to fit in the rest";
  }
  writeFile(student_file(), students(records));
  std::string queries;
  for (int b = 1; b <= 130001; b += 997) {
    queries += "1 " + std::to_string(b) + " 3 " + std::to_string(b) + " ";
  }
  queries += "3 130000 1 130001";  // the last record, a miss
  writeFile(query_file(), queries);

  RunResult const unlimited = runProgram(work());
  ASSERT_EQ(unlimited.status, 0);
  ASSERT_GT(fs::file_size(data_file()), limit);
  RunOptions options;
  options.address_space_limit = limit;
  RunResult const limited = runProgram(work(), options);
  EXPECT_EQ(limited.status, 0);
  EXPECT_TRUE(limited.out == unlimited.out);  // too long to print
  EXPECT_NE(limited.out.find(heading(130000, 3) + text(records) + " \n"),
            std::string::npos);
  EXPECT_EQ(limited.err, pastEnd(1, 130001, 1));
}

#endif  // !_WIN32

}  // namespace

}  // namespace acesso
