// SPDX-License-Identifier: MIT
#include "io_floor.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Measures how long bare read and write calls take for a described job, by running it in a forked
// child that sends its phase times back through a pipe. The child opens the outputs, then takes
// each phase through one read loop that gives every output its proportional share after each read.
// In overlapped order the first output's shares go to a second thread, which is told only a byte
// total and writes from a buffer of its own. The phases must be checked before the fork, since the
// loop indexes their byte counts unchecked.
constexpr std::size_t kBlock = 1 << 20;

// Owns one descriptor and keeps its path for error messages. The value -1 means that nothing is
// owned, which is how a move or an explicit close keeps the destructor from closing the same
// number twice.
class Fd {
 public:
  Fd(std::string const& path, int flags) : path_(path) {
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
  }
  Fd(Fd const&) = delete;
  Fd& operator=(Fd const&) = delete;
  Fd& operator=(Fd&&) = delete;

  int get() const { return fd_; }
  std::string const& path() const { return path_; }
  // Unlike the destructor, this reports a failed close, where some file systems first report a
  // write error. The member is cleared before the call, so the destructor leaves the descriptor
  // alone even when this throws.
  void close() {
    int const fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw std::runtime_error("cannot close " + path_);
  }

 private:
  std::string path_;
  int fd_;
};

// Writes bytes from block to out in calls of at most 1 MiB.
void writeBytes(Fd const& out, std::uint64_t bytes, char const* block) {
  while (bytes > 0) {
    // For 2.5 MiB this gives 1 MiB twice and then 512 KiB. Each call starts at the beginning of
    // block again, so only the amount written matters, not the content.
    std::size_t const n =
        bytes < kBlock ? static_cast<std::size_t>(bytes) : kBlock;
    // A short count is a failure too and is not resumed, so each successful pass is exactly one
    // system call.
    if (::write(out.get(), block, n) != static_cast<ssize_t>(n)) {
      throw std::runtime_error("cannot write " + out.path());
    }
    bytes -= n;
  }
}

// Writes an output on a thread of its own: owe() says how many bytes the
// output should hold by now, and the thread writes what is owed in calls of
// 1 MiB and one for the rest, as the reader would have.
class AsideWriter {
 public:
  explicit AsideWriter(Fd const& out)
      : out_(out), block_(new char[kBlock]()), thread_([this] { loop(); }) {}
  ~AsideWriter() {
    {
      // Setting the flag under the lock keeps the thread from missing it between testing its
      // condition and going to sleep.
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  AsideWriter(AsideWriter const&) = delete;
  AsideWriter& operator=(AsideWriter const&) = delete;

  // Takes a total, not an increment, so calls that arrive during one write merge into a single
  // difference for the next pass.
  void owe(std::uint64_t total) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      owed_ = total;
    }
    changed_.notify_all();
  }

  // Returns once every byte owed is written; throws when a write failed.
  void finish() {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [this] { return done_ == owed_ || failed_; });
    if (failed_) throw std::runtime_error("cannot write " + out_.path());
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      changed_.wait(lock, [this] { return owed_ > done_ || stopping_; });
      // Bytes still owed when the stop comes are written first, unless an earlier write failed.
      if (owed_ == done_ || failed_) return;
      std::uint64_t const n = owed_ - done_;
      // The write runs without the lock so that the reader can call owe() meanwhile. The amount is
      // already fixed, and a larger total set now is picked up on the next pass.
      lock.unlock();
      bool written = true;
      // An exception that left the thread's function would end the process, so a failure is kept
      // as a flag for finish() to throw in the caller's thread.
      try {
        writeBytes(out_, n, block_.get());
      } catch (std::exception const&) {
        written = false;
      }
      lock.lock();
      done_ += n;
      failed_ = failed_ || !written;
      changed_.notify_all();
    }
  }

  Fd const& out_;
  // Separate from the reader's buffer, which is overwritten by read calls while this thread is
  // writing.
  std::unique_ptr<char[]> block_;
  std::mutex mu_;  // guards what follows
  std::condition_variable changed_;
  std::uint64_t owed_ = 0;
  std::uint64_t done_ = 0;
  bool failed_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// One phase; with aside, output 0 is aside's to write.
void runPhase(FloorPhase const& phase, std::vector<Fd> const& outputs,
              char* block, AsideWriter* aside) {
  Fd const in(phase.input, O_RDONLY);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) {
    throw std::runtime_error("cannot read " + phase.input);
  }
  double const size = static_cast<double>(st.st_size);
  std::vector<std::uint64_t> done(outputs.size(), 0);
  std::uint64_t read_so_far = 0;
  for (;;) {
    ssize_t const n = ::read(in.get(), block, kBlock);
    if (n < 0) throw std::runtime_error("cannot read " + phase.input);
    read_so_far += static_cast<std::uint64_t>(n);
    for (std::size_t o = 0; o < outputs.size(); ++o) {
      std::uint64_t const total = phase.written[o];
      // The share of what has been read so far, in whole blocks, until the
      // input ends; then the rest.
      std::uint64_t owed = total;
      // An empty input gets here with n at 0 on the first pass, so the whole total is written at
      // once and the division by size is never reached.
      if (n > 0) {
        double const share = static_cast<double>(total) *
                             static_cast<double>(read_so_far) / size;
        // The cap holds the share at total if the file yields more bytes than its size said.
        std::uint64_t const due = share < static_cast<double>(total)
                                      ? static_cast<std::uint64_t>(share)
                                      : total;
        // With a 4 MiB input read in full blocks and a total of 2.5 MiB, the shares are 0.625,
        // 1.25, 1.875 and 2.5 MiB, so owed goes 0, 1, 1, 2 MiB; the last 0.5 MiB follows at the
        // end of the input.
        owed =
            done[o] + (due > done[o] ? (due - done[o]) / kBlock : 0) * kBlock;
      }
      if (owed > done[o]) {
        if (o == 0 && aside != nullptr) {
          aside->owe(owed);
        } else {
          writeBytes(outputs[o], owed - done[o], block);
        }
        done[o] = owed;
      }
    }
    if (n == 0) break;
  }
  // Waiting here counts the other thread's writes in this phase's time and brings its failure to
  // the caller.
  if (aside != nullptr) aside->finish();
}

// The floor itself, in the child: the seconds of each phase.
std::vector<double> runFloor(FloorJob const& job, FloorOrder order) {
  std::unique_ptr<char[]> block(new char[kBlock]());
  std::vector<double> phase_seconds;
  // Taken before the outputs are opened, so the first phase's time includes creating them.
  auto phase_start = std::chrono::steady_clock::now();
  std::vector<Fd> outputs;
  for (std::string const& path : job.outputs) {
    outputs.emplace_back(path, O_WRONLY | O_CREAT | O_TRUNC);
  }
  std::unique_ptr<AsideWriter> aside;
  if (order == FloorOrder::kOverlapped && !outputs.empty()) {
    // The writer keeps a reference to this element, so the vector must not grow from here on.
    aside = std::make_unique<AsideWriter>(outputs[0]);
  }
  for (std::size_t p = 0; p < job.phases.size(); ++p) {
    runPhase(job.phases[p], outputs, block.get(), aside.get());
    if (p + 1 == job.phases.size()) {
      // Joins the writer thread before the descriptor it uses is closed.
      aside.reset();
      for (Fd& out : outputs) out.close();
    }
    auto const now = std::chrono::steady_clock::now();
    phase_seconds.push_back(
        std::chrono::duration<double>(now - phase_start).count());
    // Reusing the same reading leaves no gap between one phase and the next.
    phase_start = now;
  }
  return phase_seconds;
}

double seconds(timeval const& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

FloorFigures timeFloor(FloorJob const& job, FloorOrder order) {
  for (FloorPhase const& phase : job.phases) {
    if (phase.written.size() != job.outputs.size()) {
      throw std::logic_error("a floor phase names no bytes for some output");
    }
  }
  // The child has its own copy of memory, so its phase times can reach the parent only through
  // this pipe, as raw doubles.
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("no pipe for the floor");
  auto const start = std::chrono::steady_clock::now();
  pid_t const pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork the floor");
  if (pid == 0) {
    ::close(ends[0]);
    int code = 0;
    try {
      std::vector<double> const phases = runFloor(job, order);
      std::size_t const size = phases.size() * sizeof(double);
      if (::write(ends[1], phases.data(), size) != static_cast<ssize_t>(size)) {
        code = 1;
      }
    } catch (std::exception const&) {
      code = 1;
    }
    ::_exit(code);
  }
  ::close(ends[1]);
  int status = 0;
  rusage usage{};
  // Reaps this one child and fills usage with its figures alone, whatever other children the
  // process has had.
  pid_t const reaped = ::wait4(pid, &status, 0, &usage);
  FloorFigures figures;
  figures.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  figures.phase_seconds.resize(job.phases.size());
  std::size_t const size = figures.phase_seconds.size() * sizeof(double);
  ssize_t const got = ::read(ends[0], figures.phase_seconds.data(), size);
  ::close(ends[0]);
  // A killed child, a non-zero status or fewer times than there are phases all discard the
  // figures.
  if (reaped != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      got != static_cast<ssize_t>(size)) {
    throw std::runtime_error("the floor failed");
  }
  figures.system_seconds = seconds(usage.ru_stime);
  figures.minor_faults = usage.ru_minflt;
  figures.voluntary_switches = usage.ru_nvcsw;
  return figures;
}
