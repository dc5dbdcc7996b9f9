// The prompt at the pauses, with the built program's standard input on a
// pseudo-terminal (POSIX only): on standard error before each pause when
// the input is a terminal, never on standard output; --no-pause neither
// prompts nor waits. Input from a file prints no prompt: every other
// program test checks standard error with input from a file.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct TerminalRun {
  int status = -1;  // -1 when it did not exit in time
  std::string out;
  std::string err;
};

// Runs the program in root/work with standard input on the terminal side of
// a new pseudo-terminal, standard output and error to files. typed is
// written to the terminal first, as if typed ahead. The program is killed
// after a timeout, as one that waits for input that never comes.
TerminalRun runOnTerminal(fs::path const& root, std::vector<std::string> args,
                          std::string const& typed) {
  int const master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  std::string const terminal = ptsname(master);
  fs::path const out = root / "stdout";
  fs::path const err = root / "stderr";
  fs::path const work = root / "work";
  RunOptions options;
  options.args = args;
  std::vector<std::string> words = emulatedCommandLine(options);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t const pid = fork();
  if (pid == 0) {
    int const in = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    int const o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int const e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 ||
        dup2(e, 2) < 0 || chdir(work.c_str()) != 0) {
      _exit(126);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (!typed.empty() && write(master, typed.data(), typed.size()) !=
                            static_cast<ssize_t>(typed.size())) {
    ADD_FAILURE() << "cannot type ahead";
  }
  TerminalRun run;
  fcntl(master, F_SETFL, O_NONBLOCK);
  int wstatus = 0;
  auto const deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pid_t done = 0;
  while ((done = waitpid(pid, &wstatus, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    // The terminal echoes what was typed; reading it keeps it from filling.
    char echo[256];
    while (read(master, echo, sizeof echo) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  } else if (WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  }
  close(master);
  run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "work");
    writeFile(root_ / "TORVA32.txt", recordLine("1000001", "Ana", "Rua", '1'));
    writeFile(root_ / "TORVA33.TXT", "1 1\n");
  }
  std::string const listing_ =
      "1000001 Ana" + std::string(29, ' ') + " Rua" + std::string(29, ' ') +
      " 1\n\nBucket 1 \t Slot 1 \n" + "1000001 Ana" + std::string(29, ' ') +
      " Rua" + std::string(29, ' ') + " 1 \n";
  TempDir root_;
};

constexpr char kPrompt[] = "Press Enter to continue... ";

TEST_F(PromptTest, EachPauseOnATerminalPromptsOnStandardError) {
  TerminalRun const r = runOnTerminal(root_.path(), {}, "\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, listing_);
  EXPECT_EQ(r.err, std::string(kPrompt) + kPrompt);
}

TEST_F(PromptTest, NoPauseNeitherPromptsNorWaits) {
  TerminalRun const r = runOnTerminal(root_.path(), {"--no-pause"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, listing_);
  EXPECT_EQ(r.err, "");
}

}  // namespace
