// SPDX-License-Identifier: MIT
#include "program_runner.h"

#include <fcntl.h>
#include <clocale>
#include <cstring>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "reachable_program.h"
#include "sanitizers.h"
#include "test_files.h"

namespace acesso {

// Runs the built program as a child process with chosen arguments, environment, streams, limits
// and user, and collects its exit status, signal and output. The StartedProgram constructor
// prepares files and arguments, forks, and lets the child set itself up before exec; wait() then
// reaps it and reads the stream files back. endsWithin() can be called repeatedly before the
// single wait(), and leaves its findings in ended_ and wstatus_. runWithKeys and
// runIntoReaderThatLeaves put a pipe at one end of such a run. The other helpers probe what the
// system allows, such as a locale, an address space limit or an unwritable directory.
bool localeAvailable(char const* locale) {
  std::string const before = std::setlocale(LC_CTYPE, nullptr);
  bool const available = std::setlocale(LC_CTYPE, locale) != nullptr;
  std::setlocale(LC_CTYPE, before.c_str());
  return available;
}

ProgramEnvironment::ProgramEnvironment(
    std::string const& locale, std::vector<std::string> const& variables) {
  std::vector<std::string> set = variables;
  // Stands first so that an LC_ALL among the caller's variables is the later setting and wins.
  set.insert(set.begin(), "LC_ALL=" + locale);
  // A variable's name with its '=': the later of two settings wins.
  auto const name = [](std::string const& entry) {
    // An entry without '=' gets an empty name, since npos + 1 wraps to 0.
    return entry.substr(0, entry.find('=') + 1);
  };
  for (char** e = environ; *e != nullptr; ++e) {
    std::string const entry = *e;
    bool const replaced =
        std::any_of(set.begin(), set.end(), [&](std::string const& given) {
          return name(given) == name(entry);
        });
    if (!replaced) entries_.push_back(entry);
  }
  for (std::size_t i = 0; i < set.size(); ++i) {
    // Of A=1, B=2, A=3 this keeps B=2 and A=3.
    bool const later = std::any_of(
        set.begin() + static_cast<std::ptrdiff_t>(i) + 1, set.end(),
        [&](std::string const& given) { return name(given) == name(set[i]); });
    if (!later) entries_.push_back(set[i]);
  }
  // Taken only once entries_ is complete: a push_back that reallocates could move the strings and
  // leave these pointers dangling.
  for (std::string& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

// Set by tests/CMakeLists.txt in a build for another machine.
#ifndef ACESSO_PROGRAM_EMULATOR
#define ACESSO_PROGRAM_EMULATOR ""
#endif

namespace fs = std::filesystem;

// The resolution of startingAddressSpace.
constexpr std::uint64_t kAddressSpaceStep = 64 << 10;

// The emulator text is split at white space, so no single word of it can hold a space. The program
// follows the emulator's words, and its own arguments come last.
std::vector<std::string> emulatedCommandLine(RunOptions const& options) {
  std::vector<std::string> words;
  std::istringstream emulator(ACESSO_PROGRAM_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.push_back(options.program.empty() ? ACESSO_PROGRAM : options.program);
  words.insert(words.end(), options.args.begin(), options.args.end());
  return words;
}

bool underQemu() {
  return std::string(ACESSO_PROGRAM_EMULATOR).find("qemu") != std::string::npos;
}

// Gives the first reason that applies, or an empty string where a test may rely on
// address_space_limit.
std::string whyNoAddressSpaceLimit() {
  if (kReservesAddressSpace) return "a sanitizer needs far more address space";
  if (std::getenv("ACESSO_PROGRAM_WRAPPER") != nullptr) {
    return "the wrapper needs far more address space";
  }
  if (underQemu())
    return "qemu-user ignores the RLIMIT_AS that the runner sets";
  return "";
}

// Finds by trial runs of --version the least address space in which the program starts, or 0 if it
// does not start even with 1 GiB. The result, 0 included, is kept per path for the life of the
// process, so later calls cost no runs.
std::uint64_t startingAddressSpace(std::string const& program) {
  static std::map<std::string, std::uint64_t> measured;
  auto const known = measured.find(program);
  if (known != measured.end()) return known->second;
  TempDir tree;
  fs::create_directory(tree / "work");
  RunOptions options;
  options.program = program;
  options.args = {"--version"};
  auto starts = [&](std::uint64_t steps) {
    options.address_space_limit = steps * kAddressSpaceStep;
    return runProgram(tree / "work", options).status == 0;
  };
  // In steps of 64 KiB, from 1 MiB, where nothing loads, to 1 GiB: the
  // smallest limit that starts it, halving the range in between.
  std::uint64_t fails = 16;
  // 16384 steps of 64 KiB are 1 GiB, as the 16 above are 1 MiB. From here on a run with starts_at
  // succeeds and one with fails does not; a first middle of 8200 that starts leaves the range 16
  // to 8200.
  std::uint64_t starts_at = 16384;
  std::uint64_t found = 0;
  if (starts(starts_at)) {
    // If the low end starts too, both bounds become equal, the loop is skipped and 1 MiB is the
    // answer.
    if (starts(fails)) starts_at = fails;
    while (starts_at - fails > 1) {
      std::uint64_t const middle = fails + (starts_at - fails) / 2;
      (starts(middle) ? starts_at : fails) = middle;
    }
    found = starts_at * kAddressSpaceStep;
  }
  measured[program] = found;
  return found;
}

namespace {

// The wrapper's words, then the emulated command line.
std::vector<std::string> programCommandLine(RunOptions const& options) {
  std::vector<std::string> words;
  if (char const* wrapper = std::getenv("ACESSO_PROGRAM_WRAPPER")) {
    std::istringstream in(wrapper);
    for (std::string word; in >> word;) words.push_back(word);
  }
  std::vector<std::string> const emulated = emulatedCommandLine(options);
  words.insert(words.end(), emulated.begin(), emulated.end());
  return words;
}

}  // namespace

// The temporary lives until wait() has returned, so its destructor finds nothing left to kill.
RunResult runProgram(fs::path const& workdir, RunOptions const& options) {
  return StartedProgram(workdir, options).wait();
}

StartedProgram::StartedProgram(fs::path const& workdir,
                               RunOptions const& options)
    : options_(options) {
  // One directory per working directory, so that runs in two of them at
  // once keep their streams apart.
  fs::path const io =
      workdir.parent_path() / (".io-" + workdir.filename().string());
  // For tree/work this is tree/.io-work, beside the working directory, so the stream files do not
  // show up among the program's own. A second run in the same directory uses it again.
  fs::create_directories(io);
  fs::path const in = io / "stdin";
  out_ = io / "stdout";
  err_ = io / "stderr";
  wrapper_log_ = io / "wrapper";
  writeFile(in, options.input);
  // wait() reads this file even when stderr is closed or goes elsewhere, so text from an earlier
  // run must not remain in it.
  writeFile(err_, "");
  std::string const out_target =
      options.stdout_path.empty() ? out_.string() : options.stdout_path;
  // Another user may be unable to reach the build directory, so the command names a copy; the
  // other options stay as given.
  RunOptions command = options;
  if (options.user >= 0) {
    command.program =
        reachableCopy(
            options.program.empty() ? ACESSO_PROGRAM : options.program, io)
            .string();
  }
  std::vector<std::string> const words = programCommandLine(command);
  bool const wrapped = std::getenv("ACESSO_PROGRAM_WRAPPER") != nullptr;
  // Must exist before the fork: the child opens it without O_CREAT, and wait() reads it whether or
  // not there is a wrapper.
  writeFile(wrapper_log_, "");
  // The pointers lead into words, which must stay unchanged until exec.
  std::vector<char*> argv;
  for (std::string const& word : words) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  ProgramEnvironment environment(options.locale, options.environment);

  // The arguments and environment are built before this point because the child of a process with
  // several threads, as in runIntoReaderThatLeaves, must not allocate memory.
  pid_t const pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    auto redirect = [](char const* path, int flags, int fd) {
      int const opened = open(path, flags, 0644);
      // Status 126 means that the setup before exec failed, and 127 that exec itself did.
      if (opened < 0) _exit(126);
      // open() returns the lowest free number, which can be fd itself if that was closed; closing
      // it below would then undo the redirection.
      if (opened == fd) return;
      if (dup2(opened, fd) < 0) _exit(126);
      close(opened);
    };
    if (wrapped) {
      redirect(wrapper_log_.c_str(), O_WRONLY | O_TRUNC, kWrapperLogFd);
    }
    if (options.close_stderr) {
      close(2);
    } else if (!options.stderr_path.empty()) {
      redirect(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 2);
    } else {
      redirect(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    }
    if (options.close_stdin) {
      close(0);
    } else if (options.stdin_fd >= 0) {
      if (dup2(options.stdin_fd, 0) < 0) _exit(126);
      close(options.stdin_fd);
    } else {
      redirect(in.c_str(), O_RDONLY, 0);
    }
    if (options.close_stdout) {
      close(1);
    } else if (options.stdout_fd >= 0) {
      if (dup2(options.stdout_fd, 1) < 0) _exit(126);
      close(options.stdout_fd);
    } else if (options.stdout_unread_pipe) {
      int ends[2];
      // With both original ends closed, descriptor 1 is the only writer of a pipe without a
      // reader, so a write raises SIGPIPE, or fails with EPIPE where that signal is ignored.
      if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) _exit(126);
      close(ends[0]);
      close(ends[1]);
    } else {
      redirect(
          out_target.c_str(),
          O_WRONLY | O_CREAT | (options.stdout_append ? O_APPEND : O_TRUNC), 1);
    }
    // Comes after stdout has its final target and overrides the choice made for stderr above. The
    // two then share one file offset, so their output interleaves instead of overwriting itself.
    if (options.stderr_to_stdout && dup2(1, 2) < 0) _exit(126);
    if (options.file_size_limit != 0) {
      // A write past the limit then fails with EFBIG instead of killing the
      // program with SIGXFSZ; the ignored signal stays ignored after exec.
      std::signal(SIGXFSZ, options.file_size_signal ? SIG_DFL : SIG_IGN);
      // Soft and hard limit are both set, so a program without privileges cannot raise it again.
      rlim_t const bytes = static_cast<rlim_t>(options.file_size_limit);
      rlimit const limit = {bytes, bytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.address_space_limit != 0) {
      rlim_t const bytes = static_cast<rlim_t>(options.address_space_limit);
      rlimit const limit = {bytes, bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    // The signals act as they do for a program started from a shell,
    // whatever the test runner that started this process did with them;
    // those that dump a core dump none.
    for (int signo : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS,
                      SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM, SIGTERM,
                      SIGXCPU, SIGSYS, SIGPROF, SIGVTALRM}) {
      // Exec resets caught signals by itself but keeps ignored ones ignored, so those need this.
      std::signal(signo, SIG_DFL);
    }
    // The signal mask survives exec too; a signal blocked in the test runner would otherwise never
    // reach the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit const no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // After the loop above, which would set these back to their defaults.
    for (int signo : options.ignored_signals) std::signal(signo, SIG_IGN);
    // The groups go before the user: once setuid has given up root, setgroups and setgid would be
    // refused. The empty list drops root's supplementary groups.
    if (options.group >= 0 &&
        (setgroups(0, nullptr) != 0 ||
         setgid(static_cast<gid_t>(options.group)) != 0)) {
      _exit(126);
    }
    if (options.user >= 0 && setuid(static_cast<uid_t>(options.user)) != 0) {
      _exit(126);
    }
    // A new session has no controlling terminal, so the program cannot open /dev/tty.
    if (options.no_terminal && setsid() < 0) _exit(126);
    // Done after the redirections, so relative stream paths count from the runner's directory, and
    // after setuid, so the new user needs access to workdir.
    if (chdir(workdir.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), environment.get());
    _exit(127);
  }
  pid_ = pid;
}

// Kills and reaps a run that nobody waited for, so that it leaves no zombie. Once ended_ is set
// the process has been reaped and its number may belong to another, so it is not signalled.
StartedProgram::~StartedProgram() {
  if (pid_ < 0 || ended_) return;
  kill(pid_, SIGKILL);
  int ignored = 0;
  waitpid(pid_, &ignored, 0);
}

void StartedProgram::sendSignal(int signo) {
  // After wait() pid_ is -1, and kill() with -1 would signal every process it may reach.
  if (pid_ >= 0) kill(pid_, signo);
}

// Polls every 5 ms, at least once, so 0 seconds asks only whether the program has ended by now.
bool StartedProgram::endsWithin(double seconds) {
  if (pid_ < 0) throw std::runtime_error("waited for twice");
  auto const deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ended_) {
    pid_t const waited = waitpid(pid_, &wstatus_, WNOHANG);
    if (waited < 0) throw std::runtime_error("waitpid");
    ended_ = waited == pid_;
    if (ended_ || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ended_;
}

std::uintmax_t StartedProgram::outputSize() const {
  std::error_code not_yet;
  // The child creates the file after the fork, so the parent may ask before it exists; that counts
  // as 0 bytes.
  std::uintmax_t const size = fs::file_size(out_, not_yet);
  return not_yet ? 0 : size;
}

RunResult StartedProgram::wait() {
  if (pid_ < 0) throw std::runtime_error("waited for twice");
  int wstatus = wstatus_;
  // If endsWithin() has already reaped the child, a second waitpid would fail, so the status it
  // stored is used.
  pid_t const waited = ended_ ? pid_ : waitpid(pid_, &wstatus, 0);
  pid_ = -1;
  if (waited < 0) throw std::runtime_error("waitpid");

  RunResult result;
  // A program killed by a signal has status -1 and that signal's number; one that exits has its
  // exit code and signal 0.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  // Read only if stdout went to this file; otherwise it could hold an earlier run's output.
  if (options_.stdout_path.empty() && !options_.close_stdout &&
      !options_.stdout_unread_pipe && options_.stdout_fd < 0) {
    result.out = readFile(out_);
  }
  result.err = readFile(err_) + readFile(wrapper_log_);
  return result;
}

// Sends the keys one at a time and counts those written before the program ended. With keys "abq",
// a program that ends on the q gives 3, and one still running after it gives 4.
KeyedRun runWithKeys(fs::path const& workdir, std::size_t ready_size,
                     std::string const& keys) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  // The program must not hold the writing end, or closing it here would
  // never end its input.
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  // A program that ends just before a write fails the write instead of
  // ending the test with SIGPIPE.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);

  RunOptions options;
  options.stdin_fd = ends[0];
  KeyedRun run;
  {
    StartedProgram program(workdir, options);
    // Leaves the program as the only reader, so that a write after its end fails.
    close(ends[0]);
    // Until the program has shown what it shows before it waits, or ended.
    while (program.outputSize() < ready_size && !program.endsWithin(0.005)) {
    }
    bool ended = program.endsWithin(0);
    for (char const key : keys) {
      if (ended || write(ends[1], &key, 1) != 1) break;
      ++run.keys_taken;
      // Allows up to a second for the key to end the program, so each key it survives costs that
      // second.
      ended = program.endsWithin(1.0);
    }
    close(ends[1]);  // the end of the input
    if (!ended) run.keys_taken = keys.size() + 1;
    run.result = program.wait();
  }
  sigaction(SIGPIPE, &before, nullptr);
  return run;
}

std::string withoutWrapperLines(std::string const& err) {
  std::string kept;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    std::string_view const line(err.data() + start, end - start);
    std::size_t const second = line.find("==", 2);
    // Drops lines that open with a number between two pairs of equals signs: in "==12== text" the
    // second pair and the first non-digit are both at 4. "==a1== text" stays, as its first
    // non-digit is at 2.
    bool const tool = line.rfind("==", 0) == 0 && second != std::string::npos &&
                      line.find_first_not_of("0123456789", 2) == second;
    if (!tool) kept.append(line);
    start = end;
  }
  return kept;
}

RunResult runIntoReaderThatLeaves(fs::path const& workdir, RunOptions options,
                                  std::string const& until) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  // The program must not hold the reading end, or closing it here would
  // leave the pipe a reader.
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  options.stdout_fd = ends[1];
  std::string read;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    // The whole text is searched each time, so a marker split between two reads is found. Text
    // after it in the same read is kept too.
    while (read.find(until) == std::string::npos &&
           (n = ::read(ends[0], buffer, sizeof buffer)) > 0) {
      read.append(buffer, static_cast<std::size_t>(n));
    }
    close(ends[0]);
  });
  RunResult result = runProgram(workdir, options);
  close(ends[1]);  // a reader still waiting then finds the end
  reader.join();
  // wait() leaves out empty when stdout_fd is set. The join above makes it safe to use what the
  // thread gathered.
  result.out = read;
  return result;
}

namespace {

// Sets or clears the directory's immutable flag; false where that cannot be.
bool setImmutable(fs::path const& dir, bool on) {
#ifdef __linux__
  int const fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // The present flags are read first, so that only the immutable bit changes.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
#else
  (void)dir;
  (void)on;
  return false;
#endif
}

}  // namespace

ClosedDirectory::ClosedDirectory(fs::path const& dir) : dir_(dir) {
  fs::permissions(
      dir_,
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
      fs::perm_options::remove);
  // Permission bits do not hold back root, but the immutable flag does.
  immutable_ = setImmutable(dir_, true);
  fs::path const probe = dir_ / "probe";
  int const fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  // Whether the directory is closed is judged by really trying to create a file, not by the two
  // steps above having worked.
  closed_ = fd < 0;
  if (fd >= 0) {
    close(fd);
    unlink(probe.c_str());
  }
}

ClosedDirectory::~ClosedDirectory() {
  // The flag goes first, since an immutable directory refuses a change of mode.
  if (immutable_) setImmutable(dir_, false);
  std::error_code ignored;
  fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add, ignored);
}

void makeFifo(fs::path const& path) {
  if (mkfifo(path.c_str(), 0644) != 0) {
    throw std::runtime_error("cannot make the FIFO " + path.string());
  }
}

char processState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)),
                  std::istreambuf_iterator<char>());
  // The second field is the command name in parentheses, which may itself hold spaces and
  // parentheses, so the last ')' is sought. In "42 (a) b) S 1" the state two places after it is S;
  // a process that is gone gives '?'.
  std::size_t const end = all.rfind(')');
  return end == std::string::npos || end + 2 >= all.size() ? '?' : all[end + 2];
}

}  // namespace acesso
