#include "program_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// The wrapper's words, then the program and its arguments.
std::vector<std::string> commandLine(RunOptions const& options) {
  std::vector<std::string> words;
  if (char const* wrapper = std::getenv("ACESSO_PROGRAM_WRAPPER")) {
    std::istringstream in(wrapper);
    for (std::string word; in >> word;) words.push_back(word);
  }
  words.push_back(options.program.empty() ? ACESSO_PROGRAM : options.program);
  words.insert(words.end(), options.args.begin(), options.args.end());
  return words;
}

// The files of a run's standard streams, next to its working directory.
struct RunFiles {
  explicit RunFiles(fs::path const& workdir)
      : io(workdir.parent_path() / ".io"),
        in(io / "stdin"),
        out(io / "stdout"),
        err(io / "stderr"),
        wrapper_log(io / "wrapper") {}
  fs::path io, in, out, err, wrapper_log;
};

// Starts the program in workdir with its streams as options and files say,
// and returns its process id.
pid_t startProgram(fs::path const& workdir, RunOptions const& options,
                   RunFiles const& files) {
  fs::create_directories(files.io);
  writeFile(files.in, options.input);
  writeFile(files.err, "");
  std::string const out_target =
      options.stdout_path.empty() ? files.out.string() : options.stdout_path;
  std::vector<std::string> const words = commandLine(options);
  bool const wrapped = std::getenv("ACESSO_PROGRAM_WRAPPER") != nullptr;
  writeFile(files.wrapper_log, "");
  std::vector<char*> argv;
  for (std::string const& word : words) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);

  pid_t const pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    auto redirect = [](char const* path, int flags, int fd) {
      int const opened = open(path, flags, 0644);
      if (opened < 0) _exit(126);
      if (opened == fd) return;
      if (dup2(opened, fd) < 0) _exit(126);
      close(opened);
    };
    if (wrapped) {
      redirect(files.wrapper_log.c_str(), O_WRONLY | O_TRUNC, kWrapperLogFd);
    }
    if (options.close_stderr) {
      close(2);
    } else {
      redirect(files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    }
    if (options.close_stdin) {
      close(0);
    } else if (options.stdin_fd >= 0) {
      if (dup2(options.stdin_fd, 0) < 0) _exit(126);
      close(options.stdin_fd);
    } else {
      redirect(files.in.c_str(), O_RDONLY, 0);
    }
    if (options.close_stdout) {
      close(1);
    } else if (options.stdout_unread_pipe) {
      int ends[2];
      if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) _exit(126);
      close(ends[0]);
      close(ends[1]);
    } else {
      redirect(out_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
    }
    if (options.file_size_limit != 0) {
      // A write past the limit then fails with EFBIG instead of killing the
      // program with SIGXFSZ; the ignored signal stays ignored after exec.
      std::signal(SIGXFSZ, SIG_IGN);
      rlim_t const bytes = static_cast<rlim_t>(options.file_size_limit);
      rlimit const limit = {bytes, bytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (chdir(workdir.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// What the ended program left: its status from wstatus, its text from files.
RunResult collect(int wstatus, RunOptions const& options,
                  RunFiles const& files) {
  RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  if (options.stdout_path.empty() && !options.close_stdout &&
      !options.stdout_unread_pipe) {
    result.out = readFile(files.out);
  }
  result.err = readFile(files.err) + readFile(files.wrapper_log);
  return result;
}

// The size of the file at path; 0 until it exists.
std::uintmax_t sizeOrZero(fs::path const& path) {
  std::error_code error;
  std::uintmax_t const size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Waits up to seconds for pid to end; true, with *wstatus set, when it has.
bool endsWithin(pid_t pid, double seconds, int* wstatus) {
  auto const deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    pid_t const ended = waitpid(pid, wstatus, WNOHANG);
    if (ended == pid) return true;
    if (ended < 0) throw std::runtime_error("waitpid");
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

RunResult runProgram(fs::path const& workdir, RunOptions const& options) {
  RunFiles const files(workdir);
  pid_t const pid = startProgram(workdir, options, files);
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid");
  return collect(wstatus, options, files);
}

KeyedRun runWithKeys(fs::path const& workdir, std::size_t ready_size,
                     std::string const& keys) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  // The program must not hold the writing end, or closing it here would
  // never end its input.
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  // A program that ends just before a write must fail the write, not end
  // the test with SIGPIPE.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  RunOptions options;
  options.stdin_fd = ends[0];
  RunFiles const files(workdir);
  fs::remove(files.out);  // the last run's output is not this one's
  pid_t const pid = startProgram(workdir, options, files);
  close(ends[0]);

  KeyedRun run;
  int wstatus = 0;
  bool ended = false;
  // The program has shown what it shows before it waits, or has ended.
  while (!ended && sizeOrZero(files.out) < ready_size) {
    ended = endsWithin(pid, 0.005, &wstatus);
  }
  for (char const key : keys) {
    if (ended) break;
    if (write(ends[1], &key, 1) != 1) break;
    ++run.keys_taken;
    ended = endsWithin(pid, 1.0, &wstatus);
  }
  close(ends[1]);  // the end of the input
  if (!ended) {
    run.keys_taken = keys.size() + 1;
    if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid");
  }
  sigaction(SIGPIPE, &before, nullptr);
  run.result = collect(wstatus, options, files);
  return run;
}
