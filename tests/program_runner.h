// Runs the built program as a user would: in a working directory of a
// temporary tree, with given standard streams, and collects what it did.
#ifndef ACESSO_TESTS_PROGRAM_RUNNER_H_
#define ACESSO_TESTS_PROGRAM_RUNNER_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct RunOptions {
  // The program to run (when empty, acesso-direto) and the arguments after
  // its name.
  std::string program;
  std::vector<std::string> args;
  std::string input;          // standard input's bytes
  std::string stdout_path;    // when set, standard output goes there
  bool close_stdin = false;   // start with standard input closed
  bool close_stdout = false;  // start with standard output closed
  bool close_stderr = false;  // start with standard error closed
  // Not on Windows: standard output is a pipe whose reading end is already
  // closed.
  bool stdout_unread_pipe = false;
  // Not on Windows: when not 0, no file the program writes may grow past
  // this many bytes (RLIMIT_FSIZE): a write beyond it fails as on a disk
  // that fills up.
  std::uint64_t file_size_limit = 0;
  // Not on Windows: when not -1, standard input is this descriptor (the
  // reading end of a pipe), and input is not used.
  int stdin_fd = -1;
};

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit
  std::string out;  // standard output, unless redirected or closed
  std::string err;  // standard error
};

// Runs the program with workdir as its working directory. On Windows, out
// and err have each CR LF of the console's text mode turned back into LF, so
// that they read as on Linux; a file named by stdout_path keeps its bytes.
//
// When the environment variable ACESSO_PROGRAM_WRAPPER is set (not on
// Windows), its words (split at spaces) come first on the command line, so
// that every case runs under a tool such as valgrind. The tool finds
// descriptor kWrapperLogFd open on a file of its own (valgrind: --log-fd=9),
// so that it needs none of the standard descriptors that a case closes; that
// file's text is added to the end of RunResult::err, where the cases that
// check standard error see it.
constexpr int kWrapperLogFd = 9;

RunResult runProgram(std::filesystem::path const& workdir,
                     RunOptions const& options = {});

// What runWithKeys saw: the run, and how many keys had been written when the
// program ended; keys.size() + 1 when it still waited after the last one and
// ended only at the end of its input.
struct KeyedRun {
  RunResult result;
  std::size_t keys_taken = 0;
};

// Not on Windows. Runs the program as runProgram does, but with standard
// input a pipe that stays open while the program runs. Once standard output
// holds ready_size bytes (what the program shows before it first waits), the
// bytes of keys are written to the pipe one at a time, each a second after
// the one before, and the program is watched for its end in between; then
// the pipe is closed. A program that is slow to end only makes keys_taken
// higher.
KeyedRun runWithKeys(std::filesystem::path const& workdir,
                     std::size_t ready_size, std::string const& keys);

#endif  // ACESSO_TESTS_PROGRAM_RUNNER_H_
