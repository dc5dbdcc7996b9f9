// SPDX-License-Identifier: MIT
// Standard streams that come and go as another program writes and reads
// them, run in temporary trees: an input that its writer gives in two parts,
// pausing until the program has answered the first, and an output set not
// to wait (O_NONBLOCK) that its reader takes slowly. POSIX only: pipes,
// FIFOs, a pseudo-terminal and descriptor flags. No case times the program:
// a deadline only ends a case whose program never answers.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "program_tree.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough for a program under valgrind or qemu to answer one line.
constexpr std::chrono::seconds kDeadline(60);

std::string student(int k) {
  return recordLine(std::to_string(2000000 + k), "Aluno " + std::to_string(k),
                    "Rua " + std::to_string(k),
                    static_cast<char>('0' + k % 10));
}

std::string echoOf(int k) {
  return std::to_string(2000000 + k) + " " +
         pad("Aluno " + std::to_string(k), 32) + " " +
         pad("Rua " + std::to_string(k), 32) + " " +
         static_cast<char>('0' + k % 10) + "\n";
}

// The lines and the echo of students first to last.
std::string students(int first, int last) {
  std::string text;
  for (int k = first; k <= last; ++k) text += student(k) + "\n";
  return text;
}
std::string echo(int first, int last) {
  std::string text;
  for (int k = first; k <= last; ++k) text += echoOf(k);
  return text;
}

// The listing's lines of slot s of bucket b, which holds student k.
std::string answer(int b, int s, int k) {
  return heading(b, s) + echoOf(k).insert(echoOf(k).size() - 1, " ");
}

// Reads what the program writes on a pipe, waiting for it up to a deadline.
class OutputReader {
 public:
  explicit OutputReader(int fd) : fd_(fd) {}

  // Reads until the text read so far holds n bytes, the output ends or the
  // deadline passes; true in the first case.
  bool readUpTo(std::size_t n) {
    auto const deadline = Clock::now() + kDeadline;
    while (text_.size() < n && !ended_) {
      auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - Clock::now());
      if (left.count() <= 0) break;
      pollfd ready = {fd_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      ssize_t const got = read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ended_ = true;
        break;
      }
      text_.append(buffer, static_cast<std::size_t>(got));
    }
    return text_.size() >= n;
  }
  // Reads to the end of the output, or to the deadline.
  void readToEnd() { readUpTo(static_cast<std::size_t>(-1)); }

  std::string const& text() const { return text_; }

 private:
  int fd_;
  bool ended_ = false;
  std::string text_;
};

void writeAll(int fd, std::string const& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t const n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0) << "the program no longer reads";
    done += static_cast<std::size_t>(n);
  }
}

// How the writer hands its input to the program.
enum class Through { kStandardInput, kFifo, kTerminal };

// The writer's end of an input of one kind, and the name that the program is
// given for it.
class SlowInput {
 public:
  SlowInput(Through through, fs::path const& dir) : through_(through) {
    if (through == Through::kStandardInput) {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) return;
      program_end_ = ends[0];
      fd_ = ends[1];
      name_ = "-";
    } else if (through == Through::kFifo) {
      fs::path const fifo = dir / "input.fifo";
      makeFifo(fifo);
      name_ = fifo.string();
    } else {
      int const master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
      fd_ = master;
      name_ = ptsname(master);
      // The test's own end of the terminal keeps it from hanging up before
      // the program opens it; what it would echo, nobody reads.
      own_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      termios mode;
      if (own_ < 0 || tcgetattr(own_, &mode) != 0) return;
      mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(own_, TCSANOW, &mode);
    }
  }
  ~SlowInput() {
    for (int fd : {fd_, own_, program_end_}) {
      if (fd >= 0) close(fd);
    }
  }
  SlowInput(SlowInput const&) = delete;
  SlowInput& operator=(SlowInput const&) = delete;

  std::string const& name() const { return name_; }
  // The descriptor that is the program's standard input, or -1.
  int programEnd() const { return program_end_; }

  // After the program has started: the writer's end is open, once the
  // program has opened a FIFO (false when it never does).
  bool ready() {
    if (through_ != Through::kFifo) {
      if (program_end_ >= 0) {
        close(program_end_);
        program_end_ = -1;
      }
      return fd_ >= 0;
    }
    auto const deadline = Clock::now() + kDeadline;
    while (fd_ < 0 && Clock::now() < deadline) {
      // Without a reader yet, a FIFO refuses a writer that will not wait.
      fd_ = open(name_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd_ < 0) return false;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
  }

  void write(std::string const& bytes) { writeAll(fd_, bytes); }

  // Ends the input: the pipe or FIFO closed, or Ctrl-D typed at the start
  // of a line, which a terminal gives as the end of its input.
  void end() {
    if (through_ == Through::kTerminal) {
      writeAll(fd_, "\x04");
      return;
    }
    close(fd_);
    fd_ = -1;
  }

 private:
  Through through_;
  std::string name_;
  int fd_ = -1;
  int own_ = -1;
  int program_end_ = -1;
};

class SlowStreamsTest : public ProgramTree {};

// SIGPIPE ignored while it lives: a program that a case ends early, or
// one that stops reading, makes the writer's writes fail instead.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before_);
  }
  ~PipeSignalIgnored() { sigaction(SIGPIPE, &before_, nullptr); }
  PipeSignalIgnored(PipeSignalIgnored const&) = delete;
  PipeSignalIgnored& operator=(PipeSignalIgnored const&) = delete;

 private:
  struct sigaction before_ {};
};

// The first part is echoed or answered while the writer waits for it, before
// the rest is written; with the rest the run ends as a run on files does.
// Where the first part holds the item where reading stops, the listing ends
// there, though the writer keeps its end open.
TEST_F(SlowStreamsTest, InputThatComesSlowlyIsAnsweredAsItComes) {
  PipeSignalIgnored const ignored;
  std::string const listed = echo(1, 5) + "\n" + answer(1, 1, 1);
  struct Case {
    char const* what;
    Through through;
    bool queries;  // the input is the query file, not the student file
    std::string first;
    std::string first_out;  // what comes before the rest is written
    std::string rest;
    std::string out;
    // The first part holds the item where reading stops: the run ends
    // before the rest is written, and warns so.
    std::string stop_warning;
  } const cases[] = {
      {"students on standard input", Through::kStandardInput, false,
       students(1, 3), echo(1, 3), students(4, 5) + "\n", listed, ""},
      {"students from a FIFO", Through::kFifo, false, students(1, 3),
       echo(1, 3), students(4, 5) + "\n", listed, ""},
      {"students from a terminal by name", Through::kTerminal, false,
       students(1, 3), echo(1, 3), students(4, 5) + "\n", listed, ""},
      {"queries on standard input", Through::kStandardInput, true, "1 1\n",
       listed, "2 2\n", listed + answer(2, 2, 5), ""},
      {"queries from a FIFO", Through::kFifo, true, "1 1\n", listed, "2 2\n",
       listed + answer(2, 2, 5), ""},
      {"queries from a terminal by name", Through::kTerminal, true, "1 1\n",
       listed, "2 2\n", listed + answer(2, 2, 5), ""},
      {"queries on standard input that stop at a word",
       Through::kStandardInput, true, "1 1\nfim\n", listed, "2 2\n", listed,
       "acesso-direto: standard input:2: reading stops at 'fim': not an "
       "integer\n"},
      {"queries from a FIFO that stop at a number out of range",
       Through::kFifo, true, "1 1 99999999999 2\n", listed, "2 2\n", listed,
       "acesso-direto: " + (root_ / "input.fifo").string() +
           ":1: reading stops at '99999999999': a number outside the 32-bit "
           "range\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ / "input.fifo");
    writeFile(student_file(), students(1, 5));
    writeFile(query_file(), "1 1\n");
    SlowInput input(c.through, root_.path());
    ASSERT_FALSE(input.name().empty()) << "no input made";
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    RunOptions options;
    options.args = {"--no-pause", c.queries ? "--queries" : "--students",
                    input.name()};
    options.stdin_fd = input.programEnd();
    options.stdout_fd = out[1];
    RunResult r;
    OutputReader reader(out[0]);
    {
      StartedProgram program(work(), options);
      close(out[1]);
      ASSERT_TRUE(input.ready()) << "the program never opened its input";
      input.write(c.first);
      EXPECT_TRUE(reader.readUpTo(c.first_out.size()))
          << "nothing answered the first part: " << escaped(reader.text());
      EXPECT_EQ(reader.text(), c.first_out);
      bool const stops = !c.stop_warning.empty();
      if (!stops) {
        input.write(c.rest);
        input.end();
      }
      reader.readToEnd();
      ASSERT_TRUE(program.endsWithin(kDeadline.count()))
          << "the program waits for more input";
      r = program.wait();
      if (stops) input.end();
    }
    close(out[0]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.stop_warning);
    EXPECT_EQ(reader.text(), c.out);
  }
}

// A standard output set not to wait, which a slow reader keeps full, is
// waited on: every byte comes through, as into a file; so is standard
// error, when it shares that pipe and brings many miss lines.
TEST_F(SlowStreamsTest, OutputSetNotToWaitIsWaitedOn) {
  // More echo and listing than the pipe holds many times over.
  writeFile(student_file(), students(1, 3000));
  std::string queries;
  for (int k = 0; k < 2000; ++k) queries += "1 1\n";
  writeFile(query_file(), queries);
  struct Case {
    char const* what;
    RunOptions options;
  };
  std::string misses;
  for (int k = 0; k < 3000; ++k) misses += "4 1\n";
  writeFile(root_ / "misses.txt", misses);
  std::vector<Case> cases(3);
  cases[0].what = "acesso-direto";
  cases[0].options.args = {"--no-pause"};
  cases[1].what = "acesso-inspect";
  cases[1].options.program = ACESSO_INSPECT_PROGRAM;
  cases[1].options.args = {"../AcessoDireto.dsk"};
  cases[2].what = "acesso-direto's miss lines, standard error on the pipe";
  cases[2].options.args = {"--no-pause", "--quiet", "--queries=../misses.txt"};
  cases[2].options.stderr_to_stdout = true;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult const into_file = runProgram(work(), c.options);
    ASSERT_EQ(into_file.status, 0) << into_file.err;
    ASSERT_GT(into_file.out.size(), 64u * 1024);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
#ifdef F_SETPIPE_SZ
    fcntl(out[1], F_SETPIPE_SZ, 4096);
#endif
    // The flag belongs to the pipe's open end, which the program shares.
    ASSERT_EQ(fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK), 0);
    RunOptions options = c.options;
    options.stdout_fd = out[1];
    std::string text;
    RunResult r;
    {
      StartedProgram program(work(), options);
      close(out[1]);
      // A small read at a time, with a pause between, keeps the pipe full
      // most of the time.
      auto const deadline = Clock::now() + kDeadline;
      char buffer[512];
      for (;;) {
        ssize_t const n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || Clock::now() > deadline) break;
        text.append(buffer, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      ASSERT_TRUE(program.endsWithin(kDeadline.count()));
      r = program.wait();
    }
    close(out[0]);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(firstDifference(text, into_file.out), "none");
  }
}

}  // namespace

}  // namespace acesso
