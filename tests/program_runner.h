// Runs the built program as a user would: in a working directory of a
// temporary tree, with given standard streams, and collects what it did.
#ifndef ACESSO_TESTS_PROGRAM_RUNNER_H_
#define ACESSO_TESTS_PROGRAM_RUNNER_H_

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
//
// In a build for another Linux machine (ACESSO_PROGRAM_EMULATOR not empty,
// such as qemu-s390x-static), the emulator's words come between the
// wrapper's and the program, which is then one of the build's programs: it
// runs as ctest runs the tests.
constexpr int kWrapperLogFd = 9;

RunResult runProgram(std::filesystem::path const& workdir,
                     RunOptions const& options = {});

#endif  // ACESSO_TESTS_PROGRAM_RUNNER_H_
