// SPDX-License-Identifier: MIT
// Runs the built program as a user would: in a working directory of a
// temporary tree, with given standard streams, and collects what it did.
#ifndef ACESSO_TESTS_PROGRAM_RUNNER_H_
#define ACESSO_TESTS_PROGRAM_RUNNER_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace acesso {

struct RunOptions {
  // The program to run (when empty, acesso-direto) and the arguments after
  // its name.
  std::string program;
  std::vector<std::string> args;
  std::string input;        // standard input's bytes
  // The locale that the program runs under (LC_ALL): "C" unless a test
  // asks for another, so that what it shows is the same whatever the
  // tests' own environment is.
  std::string locale = "C";
  // Not on Windows: more variables of the program's environment, as
  // "NAME=VALUE", each instead of the tests' own value of NAME (LC_ALL
  // among them, instead of locale).
  std::vector<std::string> environment;
  std::string stdout_path;  // when set, standard output goes there
  // Standard output is appended to stdout_path, as with ">>", instead of
  // replacing what it holds.
  bool stdout_append = false;
  // When set, standard error is appended to this file, as with "2>>", and
  // RunResult::err is empty.
  std::string stderr_path;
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
  // Not on Windows: with file_size_limit, SIGXFSZ is at its default action,
  // which ends a program that writes past the limit, as a shell leaves it;
  // otherwise the runner ignores it, and such a write fails with EFBIG.
  bool file_size_signal = false;
  // Not on Windows: when not 0, the program's address space may grow to
  // this many bytes (RLIMIT_AS), no more: allocations past it fail.
  std::uint64_t address_space_limit = 0;
  // Not on Windows: signals that the program starts with ignored, as nohup
  // ignores SIGHUP. Every signal that ends a process, but SIGPIPE, is
  // otherwise at its default action (and no core is dumped).
  std::vector<int> ignored_signals;
  // Standard error goes where standard output goes, as with "2>&1"; the
  // text of both is then in RunResult::out.
  bool stderr_to_stdout = false;
  // Not on Windows: when not -1, standard input is this descriptor (the
  // reading end of a pipe), and input is not used.
  int stdin_fd = -1;
  // Not on Windows: when not -1, standard output is this descriptor (the
  // writing end of a pipe), and RunResult::out stays empty.
  int stdout_fd = -1;
  // Not on Windows, where the tests run as root: when not -1, the program
  // runs as this user and group, with no supplementary groups. It is then a
  // copy that every user may run (reachableCopy, reachable_program.h), in
  // the directory of the run's standard streams, since that user may not
  // reach the build tree.
  int user = -1;
  int group = -1;
  // Not on Windows: the program runs in a session of its own, without the
  // controlling terminal of the tests, so that what it writes there is
  // nobody's.
  bool no_terminal = false;
};

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit
  int signal = 0;   // not on Windows: the signal that ended it, or 0
  std::string out;  // standard output, unless redirected or closed
  std::string err;  // standard error
};

// Whether the programs can run under locale: a system may lack it (a static
// C library loads none). On Windows, always: the programs read the locale's
// name from the environment there.
bool localeAvailable(char const* locale);

#ifndef _WIN32
// The environment that a program runs in: the tests' own, with LC_ALL set
// to locale, then each of variables ("NAME=VALUE") set, for execve.
class ProgramEnvironment {
 public:
  explicit ProgramEnvironment(std::string const& locale,
                              std::vector<std::string> const& variables = {});
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};
#endif

// Runs the program with workdir as its working directory. Its standard
// streams are files in the directory ".io-<workdir's name>" beside workdir.
// On Windows, out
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

#ifndef _WIN32
// The words that start options.program (acesso-direto when empty) with
// options.args, under the emulator where the build has one, and without the
// wrapper: for a test that starts the program itself.
std::vector<std::string> emulatedCommandLine(RunOptions const& options);

// Whether the build's programs run under qemu-user (a build for another
// Linux machine whose ACESSO_PROGRAM_EMULATOR is qemu): the few cases that
// see the emulator's own handling of limits and signals skip there.
bool underQemu();

// Why an address-space limit that the runner sets (RunOptions::
// address_space_limit) does not starve this build's programs as it would a
// plain run, or "" when it does: a sanitizer or the wrapper needs far more
// address space, and qemu-user ignores the limit.
std::string whyNoAddressSpaceLimit();

// The smallest address-space limit, to 64 KiB, under which the program
// (acesso-direto when empty) starts and reads its command line: its
// --version ends with status 0. The build's own libraries and start-up set
// it (a Debug build's differ from a Release build's), so a case that starves
// the program takes its limits from it. Measured once per program; 0 when
// not even 1 GiB will do.
std::uint64_t startingAddressSpace(std::string const& program = "");
#endif

#ifndef _WIN32
// The program started as runProgram starts it, running while the caller
// goes on: it can be sent a signal, and wait collects what it did. Not on
// Windows.
class StartedProgram {
 public:
  StartedProgram(std::filesystem::path const& workdir,
                 RunOptions const& options = {});
  // Kills the program if it still runs, and waits for it.
  ~StartedProgram();
  StartedProgram(StartedProgram const&) = delete;
  StartedProgram& operator=(StartedProgram const&) = delete;

  void sendSignal(int signo);
  // The program's process id, until it is waited for.
  int pid() const { return pid_; }
  // True once the program has ended, after waiting up to seconds for that.
  bool endsWithin(double seconds);
  // The size of what the program has written to its standard output so
  // far, when that goes to the run's own file.
  std::uintmax_t outputSize() const;
  // Waits for the program to end; once only.
  RunResult wait();

 private:
  RunOptions options_;
  std::filesystem::path out_;
  std::filesystem::path err_;
  std::filesystem::path wrapper_log_;
  int pid_ = -1;        // until waited for
  bool ended_ = false;  // endsWithin saw the end; wstatus_ holds how
  int wstatus_ = 0;
};

// What runWithKeys saw: the run, and how many keys had been written when the
// program ended; keys.size() + 1 when it still waited after the last one and
// ended only at the end of its input.
struct KeyedRun {
  RunResult result;
  std::size_t keys_taken = 0;
};

// Runs the program as runProgram does, but with standard input a pipe that
// stays open while the program runs. Once standard output holds ready_size
// bytes (what the program shows before it first waits), the bytes of keys
// are written to the pipe one at a time, each a second after the one
// before, and the program is watched for its end in between; then the pipe
// is closed. A program that is slow to end only makes keys_taken higher.
// Not on Windows.
KeyedRun runWithKeys(std::filesystem::path const& workdir,
                     std::size_t ready_size, std::string const& keys);

// While it lives, no file can be created in dir: its write permission is
// taken away and, since root ignores that, on Linux it is made immutable
// too where the file system allows that. closed() tells whether a creation
// is refused. Not on Windows.
class ClosedDirectory {
 public:
  explicit ClosedDirectory(std::filesystem::path const& dir);
  ~ClosedDirectory();
  ClosedDirectory(ClosedDirectory const&) = delete;
  ClosedDirectory& operator=(ClosedDirectory const&) = delete;

  bool closed() const { return closed_; }

 private:
  std::filesystem::path dir_;
  bool immutable_ = false;
  bool closed_ = false;
};

// err without the lines that valgrind adds as the wrapper (those that start
// with "==<pid>=="), which a run ended by a signal fills with the C
// library's cached thread stacks, never freed then: what the program itself
// wrote. Not on Windows.
std::string withoutWrapperLines(std::string const& err);

// Runs the program as runProgram does, with standard output a pipe whose
// reader goes away as head does: it reads until what it has read holds
// until (or the pipe ends), then closes its end. RunResult::out is what it
// read. options must not name standard output otherwise. Not on Windows.
RunResult runIntoReaderThatLeaves(std::filesystem::path const& workdir,
                                  RunOptions options, std::string const& until);

// Makes a FIFO at path. Not on Windows.
void makeFifo(std::filesystem::path const& path);

// The state letter of process pid as /proc gives it ('S' while it sleeps in
// a system call), or '?'. Not on Windows.
char processState(int pid);
#endif

}  // namespace acesso

#endif  // ACESSO_TESTS_PROGRAM_RUNNER_H_
