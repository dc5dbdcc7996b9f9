#include "program_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "test_files.h"

namespace fs = std::filesystem;

RunResult runProgram(fs::path const& workdir, RunOptions const& options) {
  fs::path const io = workdir.parent_path() / ".io";
  fs::create_directories(io);
  fs::path const in = io / "stdin";
  fs::path const out = io / "stdout";
  fs::path const err = io / "stderr";
  writeFile(in, options.input);
  std::string const out_target =
      options.stdout_path.empty() ? out.string() : options.stdout_path;

  pid_t const pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    auto redirect = [](char const* path, int flags, int fd) {
      int const opened = open(path, flags, 0644);
      if (opened < 0 || dup2(opened, fd) < 0) _exit(126);
      close(opened);
    };
    redirect(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    if (options.close_stdin) {
      close(0);
    } else {
      redirect(in.c_str(), O_RDONLY, 0);
    }
    if (options.close_stdout) {
      close(1);
    } else {
      redirect(out_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
    }
    if (chdir(workdir.c_str()) != 0) _exit(126);
    execl(ACESSO_PROGRAM, ACESSO_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid");

  RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  if (options.stdout_path.empty() && !options.close_stdout) {
    result.out = readFile(out);
  }
  result.err = readFile(err);
  return result;
}
