// SPDX-License-Identifier: MIT
// The built program at a terminal (POSIX only), with standard input on a
// pseudo-terminal that is its controlling terminal, or in a session with
// none (as under setsid): the prompts of the two pauses, where they go
// (standard error when that is the terminal, else the controlling terminal,
// else standard output when that is the terminal, never a file); the bytes
// of records escaped on a terminal and as they are in a file; and lookups
// and records typed one line at a time, each answered before the next is
// typed. Input from a file prints no prompt: every other program test
// checks standard error with input from a file.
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
#include "record/aluno.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// The program running in root/work in a session of its own, whose
// controlling terminal is a new pseudo-terminal, or which has none when
// controlling is false. Standard input is that terminal; standard output
// and error are the terminal too or files (root/stdout, root/stderr). What the
// program writes on the terminal, and the terminal's echo of what is typed, is
// read from its other side as the screen.
class TerminalSession {
 public:
  TerminalSession(fs::path const& root, std::vector<std::string> const& args,
                  bool out_on_terminal, bool err_on_terminal,
                  bool controlling = true, std::string const& locale = "C")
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
    ProgramEnvironment environment(locale);

    pid_ = fork();
    if (pid_ == 0) {
      // A new session, whose controlling terminal the first terminal that
      // it opens becomes (TIOCSCTTY says so where that is not the default),
      // unless it opens it with O_NOCTTY.
      if (setsid() < 0) _exit(126);
      int const tty =
          open(terminal.c_str(), controlling ? O_RDWR : O_RDWR | O_NOCTTY);
      if (tty < 0 || (controlling && ioctl(tty, TIOCSCTTY, 0) < 0)) {
        _exit(126);
      }
      int const o = out_on_terminal ? tty : open(out_.c_str(), O_WRONLY);
      int const e = err_on_terminal ? tty : open(err_.c_str(), O_WRONLY);
      if (o < 0 || e < 0 || dup2(tty, 0) < 0 || dup2(o, 1) < 0 ||
          dup2(e, 2) < 0 || chdir(work.c_str()) != 0) {
        _exit(126);
      }
      close(master_);
      execvpe(argv[0], argv.data(), environment.get());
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

// The screen's text with the CR that the terminal puts before each LF
// taken out again.
std::string withoutCarriageReturns(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
    text.erase(at, 1);
  }
  return text;
}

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

// Standard error that is a file the run refuses: the refusal's line goes to
// the controlling terminal, not into that file.
TEST_F(PromptTest, RefusalOfStandardErrorsFileGoesToTheTerminal) {
  TerminalSession session(root_.path(), {"--queries=../stderr"}, false, false);
  EXPECT_EQ(session.finish(), 1);
  EXPECT_TRUE(
      session.screenHas("acesso-direto: ../stderr: input file is output file"))
      << session.screen();
  EXPECT_EQ(session.err(), "");
  EXPECT_EQ(session.out(), "");
}

TEST_F(PromptTest, NoPauseNeitherPromptsNorWaits) {
  TerminalSession session(root_.path(), {"--no-pause"}, false, false);
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(session.out(), listing_);
  EXPECT_EQ(session.err(), "");
  EXPECT_FALSE(session.screenHas("Press Enter"));
}

// Without a controlling terminal (as under setsid), the prompts go to
// standard error or standard output, whichever is the terminal, and nowhere
// when both are files; each pause waits for its key all the same.
TEST_F(PromptTest, WithoutAControllingTerminalPromptsWhereTheTerminalIs) {
  enum Where { kStandardError, kStandardOutput, kNowhere };
  struct Case {
    char const* what;
    bool out_on_terminal;
    bool err_on_terminal;
    Where where;
  } const cases[] = {
      {"standard error the terminal", false, true, kStandardError},
      {"standard output the terminal", true, false, kStandardOutput},
      {"both files", false, false, kNowhere},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalSession session(root_.path(), {}, c.out_on_terminal,
                            c.err_on_terminal, false);
    if (c.where == kNowhere) {
      ASSERT_TRUE(session.waitUntil([&] { return session.out() == listing_; }));
    } else {
      ASSERT_TRUE(
          session.waitUntil([&] { return session.screenHas(kContinue); }));
      EXPECT_FALSE(session.screenHas(kExit));
    }
    session.type("\n");
    if (c.where != kNowhere) {
      ASSERT_TRUE(session.waitUntil([&] { return session.screenHas(kExit); }));
    }
    session.type("\n");
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(session.err(), "");
    if (c.where == kNowhere) {
      EXPECT_EQ(session.out(), listing_);
      EXPECT_FALSE(session.screenHas("Press Enter"));
    } else if (c.where == kStandardOutput) {
      // The prompts follow the listing, each on the line that its key ends.
      EXPECT_EQ(withoutCarriageReturns(session.screen()),
                listing_ + kContinue + "\n" + kExit + "\n");
    } else {
      EXPECT_EQ(session.out(), listing_);
    }
  }
}

// Records whose bytes would drive a terminal: on standard output at a
// terminal the echo and the listing show them escaped, as the messages
// would, the heading's TAB as it is; into a file they are written as they
// are.
TEST_F(PromptTest, RecordBytesAreEscapedAtATerminalAndNotInAFile) {
  struct Case {
    char const* what;
    std::string nome;
    std::string shown;
  } const cases[] = {
      {"window title and clear screen", "Eva\x1b]0;PWNED\x07\x1b[2J",
       "Eva\\x1b]0;PWNED\\x07\\x1b[2J"},
      {"a C1 control sequence",
       "Bia \xc2\x9b"
       "31mred",
       "Bia \\xc2\\x9b31mred"},
      {"a TAB, a CR and a backslash", "Ana\tB\rC\\D", "Ana\\x09B\\x0dC\\x5cD"},
      {"bidirectional and invisible characters",
       "Ze\xe2\x80\xae"
       "cba\xe2\x80\x8b\xef\xbb\xbf",
       "Ze\\xe2\\x80\\xaecba\\xe2\\x80\\x8b\\xef\\xbb\\xbf"},
      {"a byte that is no UTF-8, beside valid accents",
       "Jo\xe3o Concei\xc3\xa7\xc3\xa3o", "Jo\\xe3o Concei\xc3\xa7\xc3\xa3o"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(root_ / "TORVA32.txt",
              recordLine("1000001", c.nome, "Rua", '1') + "\n");
    std::string const pad(COMPRIMENTO_NOME - c.nome.size(), ' ');
    auto const listing = [&](std::string const& nome) {
      std::string const record =
          "1000001 " + nome + pad + " Rua" + std::string(29, ' ') + " 1";
      return record + "\n\n" + heading(1, 1) + record + " \n";
    };
    TerminalSession session(root_.path(), {"--no-pause"}, true, false);
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(withoutCarriageReturns(session.screen()), listing(c.shown));
    // A tab among the name's bytes gets the load's warning.
    std::size_t const tab = c.nome.find('\t');
    EXPECT_EQ(session.err(),
              tab == std::string::npos
                  ? ""
                  : "acesso-direto: ../TORVA32.txt:1: a tab in column " +
                        std::to_string(7 + tab) +
                        ": the fields are fixed columns of characters, not "
                        "separated by tabs\n");

    RunOptions options;
    options.args = {"--no-pause"};
    RunResult const run = runProgram(root_.path() / "work", options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, listing(c.nome));
  }
}

// Under a UTF-8 locale a field that is not UTF-8 is Windows-1252 text,
// shown converted; what the terminal would take as a command or hide is
// escaped after the conversion: every invisible character of Unicode.
TEST_F(PromptTest, RecordTextIsShownInUtf8ThenEscaped) {
  if (!localeAvailable("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale here";
  struct Case {
    char const* what;
    std::string nome;
    std::string shown;
  } const cases[] = {
      {"Windows-1252 converted", "Jo\xe3o Gon\xe7" "alves",
       "Jo\xc3\xa3o Gon\xc3\xa7" "alves"},
      {"UTF-8 as it is", "Concei\xc3\xa7\xc3\xa3o", "Concei\xc3\xa7\xc3\xa3o"},
      {"a soft hyphen and a tag: AnaB", "Ana\xc2\xad\xf3\xa0\x80\x81" "B",
       "Ana\\xc2\\xad\\xf3\\xa0\\x80\\x81B"},
      {"U+2061, U+3164 and the line separator",
       "a\xe2\x81\xa1" "b\xe3\x85\xa4" "c\xe2\x80\xa8",
       "a\\xe2\\x81\\xa1b\\xe3\\x85\\xa4" "c\\xe2\\x80\\xa8"},
      {"a Windows-1252 control of the 0x80 row, converted, then escaped",
       "Bia\x81", "Bia\\xc2\\x81"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(root_ / "TORVA32.txt",
              recordLine("1000001", c.nome, "Rua", '1') + "\n");
    std::string const pad(COMPRIMENTO_NOME - c.nome.size(), ' ');
    std::string const record =
        "1000001 " + c.shown + pad + " Rua" + std::string(29, ' ') + " 1";
    TerminalSession session(root_.path(), {"--no-pause"}, true, false, true,
                            "C.UTF-8");
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(withoutCarriageReturns(session.screen()),
              record + "\n\n" + heading(1, 1) + record + " \n");
  }
}

// Typed lookups begin with one hint line where the prompt goes: what a line
// holds, in which order, and how the typing ends.
TEST_F(PromptTest, TypedLookupsBeginWithAHint) {
  std::string const hint =
      "Type a slot number and a bucket number on each line, in that order "
      "(as in: 1 2); Ctrl-D ends.";
  TerminalSession session(root_.path(), {"--queries", "-"}, false, true);
  ASSERT_TRUE(session.waitUntil([&] { return session.screenHas(hint); }));
  session.type("2 1\n");
  ASSERT_TRUE(session.waitUntil(
      [&] { return session.out() == echo_ + "\n" + heading(1, 2) +
                                        student(2) + " \n"; }));
  session.type("\x04");
  EXPECT_EQ(session.finish(), 0);
  std::string const screen = withoutCarriageReturns(session.screen());
  ASSERT_NE(screen.find(hint + "\n"), std::string::npos);
  EXPECT_EQ(screen.find(hint), screen.rfind(hint));
  EXPECT_EQ(session.err(), "");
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
