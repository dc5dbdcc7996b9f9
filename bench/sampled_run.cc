// SPDX-License-Identifier: MIT
#include "sampled_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Runs a program in a forked child and polls it until it ends, collecting memory samples on the
// way and the kernel's totals at the end. The child redirects its streams, changes directory, sets
// its processors and then executes the program, in that order. Meanwhile the parent alternates a
// non-blocking wait with readings from /proc and a short sleep. The readings update the same
// figures that the final wait completes.
double seconds(timeval const& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The value in kB of field ("RssAnon:") in a status text, or -1.
long statusField(char const* status, char const* field) {
  // Takes the first match; strtol then skips the blanks and stops at the unit, so "RssAnon:   1234
  // kB" gives 1234.
  char const* at = std::strstr(status, field);
  if (at == nullptr) return -1;
  return std::strtol(at + std::strlen(field), nullptr, 10);
}

// Reads /proc/<pid>/status with plain system calls, so that sampling
// allocates nothing and stays cheap next to the run it watches.
void sample(pid_t pid, RunFigures& figures) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  int const fd = ::open(path, O_RDONLY);
  if (fd < 0) return;
  char text[4096];
  // One byte is held back for the terminator that the text search needs.
  ssize_t const n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return;
  text[n] = '\0';
  long const anon = statusField(text, "RssAnon:");
  long const file = statusField(text, "RssFile:");
  if (anon < 0) return;  // a zombie has no memory fields left
  // Counts only readings that held memory figures, not each attempt.
  ++figures.samples;
  if (anon > figures.max_anon_kib) figures.max_anon_kib = anon;
  if (file > figures.max_file_kib) figures.max_file_kib = file;
}

// True when one of the child's first few descriptors names a file whose path
// ends in watched. The program keeps at most four files open at once.
bool isOpen(pid_t pid, std::string const& watched) {
  // Starts at 3 because 0 to 2 are the standard streams.
  for (int fd = 3; fd < 8; ++fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd/%d", static_cast<int>(pid),
                  fd);
    char target[4096];
    ssize_t const n = ::readlink(path, target, sizeof target);
    if (n <= 0) continue;
    // readlink adds no terminator, so the length comes from its result.
    std::size_t const length = static_cast<std::size_t>(n);
    // For "/tmp/x/a.dsk" (12 characters) and "/a.dsk" (6), the comparison starts at offset 6 and
    // matches. The length test keeps that offset from going below zero.
    if (length >= watched.size() &&
        watched.compare(0, watched.size(), target + length - watched.size(),
                        watched.size()) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

RunFigures runSampled(std::string const& program, std::string const& workdir,
                      std::string const& stdout_path,
                      std::string const& stderr_path,
                      std::string const& watched,
                      std::vector<std::string> const& args,
                      cpu_set_t const* affinity) {
  RunFigures figures;
  // Built before the fork, since allocating is not async-signal-safe. The pointers borrow from
  // program and args, which must stay unchanged until exec.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string const& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  bool const one_file = stderr_path == stdout_path;
  auto const start = std::chrono::steady_clock::now();
  pid_t const pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    auto redirect = [](char const* path, int flags, int fd) {
      int const opened = ::open(path, flags, 0644);
      // Setup failures leave with 126 and a failed exec with 127; the parent treats either as a
      // failed run.
      if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(126);
      ::close(opened);
    };
    redirect("/dev/null", O_RDONLY, 0);
    redirect(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
    if (one_file) {
      // Duplicating shares one file offset, so the two streams follow each other in the file;
      // opening it twice would let them overwrite each other.
      if (::dup2(1, 2) < 0) ::_exit(126);
    } else {
      redirect(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    }
    // Comes after the redirections, so relative output paths are resolved in the caller's
    // directory, while a relative program path is resolved in workdir.
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    if (affinity != nullptr &&
        ::sched_setaffinity(0, sizeof *affinity, affinity) != 0) {
      ::_exit(126);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t const done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) throw std::runtime_error("wait4 failed");
    // The child has not been reaped yet, so its pid cannot have passed to another process.
    sample(pid, figures);
    if (figures.seen_open < 0 && isOpen(pid, watched)) {
      figures.seen_open = std::chrono::duration<double>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    }
    ::usleep(500);
  }
  // The end is noticed only at the next poll, so this can exceed the true run time by about one
  // sleep.
  figures.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  figures.user_seconds = seconds(usage.ru_utime);
  figures.system_seconds = seconds(usage.ru_stime);
  figures.peak_rss_kib = usage.ru_maxrss;
  figures.minor_faults = usage.ru_minflt;
  figures.voluntary_switches = usage.ru_nvcsw;
  // A child ended by a signal counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(program + " failed in " + workdir + "; see " +
                             stderr_path);
  }
  return figures;
}
