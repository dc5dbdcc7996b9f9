#include "program_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "test_files.h"

// Set by tests/CMakeLists.txt in a build for another machine.
#ifndef ACESSO_PROGRAM_EMULATOR
#define ACESSO_PROGRAM_EMULATOR ""
#endif

namespace fs = std::filesystem;

namespace {

// The wrapper's words, then the emulator's when the program is built for
// another machine, then the program and its arguments.
std::vector<std::string> commandLine(RunOptions const& options) {
  std::vector<std::string> words;
  if (char const* wrapper = std::getenv("ACESSO_PROGRAM_WRAPPER")) {
    std::istringstream in(wrapper);
    for (std::string word; in >> word;) words.push_back(word);
  }
  std::istringstream emulator(ACESSO_PROGRAM_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.push_back(options.program.empty() ? ACESSO_PROGRAM : options.program);
  words.insert(words.end(), options.args.begin(), options.args.end());
  return words;
}

}  // namespace

RunResult runProgram(fs::path const& workdir, RunOptions const& options) {
  fs::path const io = workdir.parent_path() / ".io";
  fs::create_directories(io);
  fs::path const in = io / "stdin";
  fs::path const out = io / "stdout";
  fs::path const err = io / "stderr";
  fs::path const wrapper_log = io / "wrapper";
  writeFile(in, options.input);
  writeFile(err, "");
  std::string const out_target =
      options.stdout_path.empty() ? out.string() : options.stdout_path;
  std::vector<std::string> const words = commandLine(options);
  bool const wrapped = std::getenv("ACESSO_PROGRAM_WRAPPER") != nullptr;
  writeFile(wrapper_log, "");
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
      redirect(wrapper_log.c_str(), O_WRONLY | O_TRUNC, kWrapperLogFd);
    }
    if (options.close_stderr) {
      close(2);
    } else {
      redirect(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    }
    if (options.close_stdin) {
      close(0);
    } else {
      redirect(in.c_str(), O_RDONLY, 0);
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
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid");

  RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  if (options.stdout_path.empty() && !options.close_stdout &&
      !options.stdout_unread_pipe) {
    result.out = readFile(out);
  }
  result.err = readFile(err) + readFile(wrapper_log);
  return result;
}
