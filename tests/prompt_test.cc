// SPDX-License-Identifier: MIT
// The built program at a terminal (POSIX only), with standard input on a
// pseudo-terminal that is its controlling terminal: the prompts of the two
// pauses, where they go (standard error when that is the terminal, else the
// terminal itself, never a file), and lookups and records typed one line at
// a time, each answered before the next is typed. Input from a file prints
// no prompt: every other program test checks standard error with input from
// a file.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// The program running in root/work in a session of its own, whose
// controlling terminal is a new pseudo-terminal. Standard input is that
// terminal; standard output and error are the terminal too or files
// (root/stdout, root/stderr). What the program writes on the terminal, and
// the terminal's echo of what is typed, is read from its other side as the
// screen.
class TerminalSession {
 public:
  TerminalSession(fs::path const& root, std::vector<std::string> const& args,
                  bool out_on_terminal, bool err_on_terminal)
      : out_(root / "stdout"), err_(root / "stderr") {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    std::string const terminal = ptsname(master_);
    fs::path const work = root / "work";
    RunOptions options;
    options.args = args;
    std::vector<std::string> words = emulatedCommandLine(options);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    writeFile(out_, "");
    writeFile(err_, "");

    pid_ = fork();
    if (pid_ == 0) {
      // A new session, whose controlling terminal the first terminal that
      // it opens becomes (TIOCSCTTY says so where that is not the default).
      if (setsid() < 0) _exit(126);
      int const tty = open(terminal.c_str(), O_RDWR);
      if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) < 0) _exit(126);
      int const o = out_on_terminal ? tty : open(out_.c_str(), O_WRONLY);
      int const e = err_on_terminal ? tty : open(err_.c_str(), O_WRONLY);
      if (o < 0 || e < 0 || dup2(tty, 0) < 0 || dup2(o, 1) < 0 ||
          dup2(e, 2) < 0 || chdir(work.c_str()) != 0) {
        _exit(126);
      }
      close(master_);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }

  ~TerminalSession() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  TerminalSession(TerminalSession const&) = delete;
  TerminalSession& operator=(TerminalSession const&) = delete;

  // Types text on the terminal.
  void type(std::string const& text) {
    if (write(master_, text.data(), text.size()) !=
        static_cast<ssize_t>(text.size())) {
      ADD_FAILURE() << "cannot type";
    }
  }

  // True once done() holds, looked at until a generous deadline, as for a
  // program that waits for input that never comes.
  bool waitUntil(std::function<bool()> const& done) {
    auto const deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      readScreen();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Whether the screen, standard output's file or standard error's file
  // holds text by now.
  bool screenHas(std::string const& text) {
    return screen_.find(text) != std::string::npos;
  }
  std::string out() const { return readFile(out_); }
  std::string err() const { return readFile(err_); }
  std::string const& screen() const { return screen_; }

  // The exit status once the program has ended (-1 when it is killed at
  // the deadline, -2 when a signal ended it).
  int finish() {
    if (status_ != kRunning) return status_;
    int wstatus = 0;
    bool const ended =
        waitUntil([&] { return waitpid(pid_, &wstatus, WNOHANG) == pid_; });
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
    } else {
      status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -2;
    }
    readScreen();
    return status_;
  }

 private:
  static constexpr int kRunning = -3;

  void readScreen() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) {
      screen_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  fs::path out_;
  fs::path err_;
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = kRunning;
  std::string screen_;
};

constexpr char kContinue[] = "Press Enter to continue... ";
constexpr char kExit[] = "Press Enter to exit... ";

class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "work");
    writeFile(root_ / "TORVA32.txt",
              recordLine("1000001", "Ana", "Rua", '1') + "\n" +
                  recordLine("1000002", "Bia", "Rua", '2') + "\n");
    writeFile(root_ / "TORVA33.TXT", "1 1\n");
  }
  // The text form of the record of student n (1 or 2), as echoed.
  static std::string student(int n) {
    return std::string(n == 1 ? "1000001 Ana" : "1000002 Bia") +
           std::string(29, ' ') + " Rua" + std::string(29, ' ') +
           (n == 1 ? " 1" : " 2");
  }
  std::string const echo_ = student(1) + "\n" + student(2) + "\n";
  std::string const listing_ =
      echo_ + "\n" + heading(1, 1) + student(1) + " \n";
  TempDir root_;
};

// The first pause says it continues, the second that it exits; each waits
// for its Enter, and the prompts stand where the user sees them.
TEST_F(PromptTest, PromptsOnStandardErrorWhenThatIsTheTerminal) {
  TerminalSession session(root_.path(), {}, false, true);
  ASSERT_TRUE(session.waitUntil([&] { return session.screenHas(kContinue); }));
  EXPECT_FALSE(session.screenHas(kExit));
  session.type("\n");
  ASSERT_TRUE(session.waitUntil([&] { return session.screenHas(kExit); }));
  session.type("\n");
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(session.out(), listing_);
  std::string const& screen = session.screen();
  EXPECT_LT(screen.find(kContinue), screen.find(kExit));
}

// With standard error a file, the prompts go to the controlling terminal and
// the file stays empty.
TEST_F(PromptTest, PromptsOnTheTerminalWhenStandardErrorIsAFile) {
  TerminalSession session(root_.path(), {}, false, false);
  ASSERT_TRUE(session.waitUntil([&] { return session.screenHas(kContinue); }));
  session.type("\n");
  ASSERT_TRUE(session.waitUntil([&] { return session.screenHas(kExit); }));
  session.type("\n");
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(session.out(), listing_);
  EXPECT_EQ(session.err(), "");
}

TEST_F(PromptTest, NoPauseNeitherPromptsNorWaits) {
  TerminalSession session(root_.path(), {"--no-pause"}, false, false);
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(session.out(), listing_);
  EXPECT_EQ(session.err(), "");
  EXPECT_FALSE(session.screenHas("Press Enter"));
}

// Pairs typed at the terminal: each is answered, its miss line included, as
// soon as its line is entered, before the next is typed; Ctrl-D ends the
// listing, and the run then ends without a pause: standard input, which
// held the answers, has been read to its end.
TEST_F(PromptTest, TypedLookupsAreAnsweredLineByLine) {
  TerminalSession session(root_.path(), {"--queries", "-"}, false, false);
  std::string expected = echo_ + "\n";
  ASSERT_TRUE(session.waitUntil([&] { return session.out() == expected; }));
  session.type("2 1\n");
  expected += heading(1, 2) + student(2) + " \n";
  ASSERT_TRUE(session.waitUntil([&] { return session.out() == expected; }));
  session.type("1 7\n");
  expected += heading(7, 1) + " \n";
  std::string const miss =
      "acesso-direto: standard input:2: Bucket 7 Slot 1: the data file ends "
      "before this bucket\n";
  ASSERT_TRUE(session.waitUntil(
      [&] { return session.out() == expected && session.err() == miss; }));
  // A line that ends inside a pair answers the pair before it, and the
  // next line completes the pair.
  session.type("1 1 2\n");
  expected += heading(1, 1) + student(1) + " \n";
  ASSERT_TRUE(session.waitUntil([&] { return session.out() == expected; }));
  session.type("1\n");
  expected += heading(1, 2) + student(2) + " \n";
  ASSERT_TRUE(session.waitUntil([&] { return session.out() == expected; }));
  session.type("\x04");
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(session.out(), expected);
  EXPECT_EQ(session.err(), miss);
  EXPECT_FALSE(session.screenHas("Press Enter"));
}

// A typo at the terminal ends no listing: its warning comes at once, the
// rest of its line is skipped, with a number before it whose pair it left
// unfinished, and the next line is read; Ctrl-D still ends the listing.
TEST_F(PromptTest, TypedLookupsGoOnPastATypo) {
  TerminalSession session(root_.path(), {"--queries", "-"}, false, false);
  std::string expected = echo_ + "\n";
  ASSERT_TRUE(session.waitUntil([&] { return session.out() == expected; }));
  session.type("2 1\n");
  expected += heading(1, 2) + student(2) + " \n";
  ASSERT_TRUE(session.waitUntil([&] { return session.out() == expected; }));
  std::string const skipped = " is skipped with the rest of its line: ";
  struct Typo {
    char const* typed;
    std::string warning;
  } const typos[] = {
      {"1 abc 2 1\n", "standard input:2: 'abc'" + skipped + "not an integer"},
      {"1,1\n", "standard input:3: ',1'" + skipped + "not an integer"},
      {"99999999999 1\n", "standard input:4: '99999999999'" + skipped +
                              "a number outside the 32-bit range"},
  };
  std::string err;
  for (Typo const& typo : typos) {
    SCOPED_TRACE(typo.typed);
    session.type(typo.typed);
    err += "acesso-direto: " + typo.warning + "\n";
    ASSERT_TRUE(session.waitUntil(
        [&] { return session.err() == err && session.out() == expected; }));
  }
  // A pair on the line after the typos, and one whose miss names its line.
  session.type("1 1\n1 7\n");
  expected += heading(1, 1) + student(1) + " \n" + heading(7, 1) + " \n";
  err +=
      "acesso-direto: standard input:6: Bucket 7 Slot 1: the data file ends "
      "before this bucket\n";
  ASSERT_TRUE(session.waitUntil(
      [&] { return session.out() == expected && session.err() == err; }));
  session.type("\x04");
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(session.out(), expected);
  EXPECT_EQ(session.err(), err);
}

// Records typed at the terminal are echoed each as soon as its line is
// entered; the empty line ends them, and the listing follows at once.
TEST_F(PromptTest, TypedRecordsAreEchoedLineByLine) {
  TerminalSession session(root_.path(), {"--students", "-"}, false, false);
  session.type(recordLine("1000002", "Bia", "Rua", '2') + "\n");
  ASSERT_TRUE(
      session.waitUntil([&] { return session.out() == student(2) + "\n"; }));
  session.type(recordLine("1000001", "Ana", "Rua", '1') + "\n");
  ASSERT_TRUE(session.waitUntil(
      [&] { return session.out() == student(2) + "\n" + student(1) + "\n"; }));
  session.type("\n");
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(session.out(), student(2) + "\n" + student(1) + "\n\n" +
                               heading(1, 1) + student(2) + " \n");
  EXPECT_EQ(session.err(), "");
  EXPECT_FALSE(session.screenHas("Press Enter"));
}

}  // namespace

}  // namespace acesso
