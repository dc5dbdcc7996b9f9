// SPDX-License-Identifier: MIT
#include "io_floor.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

// Replays a job's byte traffic with bare read and write calls and times it. timeFloor opens the
// outputs, passes each phase in turn to runPhase, which paces the writes by the share of the input
// read, and closes the outputs before the total is taken. One block of this size is both the read
// buffer and the source of the writes, so what is written is whatever it holds; only the amounts
// matter.
constexpr std::size_t kBlock = 1 << 20;

class Fd {
 public:
  Fd(std::string const& path, int flags) : path_(path) {
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A vector of Fd moves its elements when it grows. The source is left with -1 so that its
  // destructor does not close the descriptor that the new element owns.
  Fd(Fd&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
  }
  Fd(Fd const&) = delete;
  Fd& operator=(Fd const&) = delete;
  Fd& operator=(Fd&&) = delete;

  int get() const { return fd_; }
  std::string const& path() const { return path_; }
  void close() {
    // The member is cleared first, so that when the close fails and throws, the destructor does
    // not close the same number again.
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
    std::size_t const n =
        bytes < kBlock ? static_cast<std::size_t>(bytes) : kBlock;
    // A short write counts as a failure too; the rest is not retried.
    if (::write(out.get(), block, n) != static_cast<ssize_t>(n)) {
      throw std::runtime_error("cannot write " + out.path());
    }
    bytes -= n;
  }
}

void runPhase(FloorPhase const& phase, std::vector<Fd> const& outputs,
              char* block) {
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
      // With 10 MiB to write over a 4 MiB input read in full blocks, the shares are 2.5, 5, 7.5
      // and 10 MiB, so the writes come to 2, 3, 2 and 3 MiB. An empty input skips this branch, so
      // size is never a zero divisor.
      if (n > 0) {
        double const share = static_cast<double>(total) *
                             static_cast<double>(read_so_far) / size;
        std::uint64_t const due = share < static_cast<double>(total)
                                      ? static_cast<std::uint64_t>(share)
                                      : total;
        owed =
            done[o] + (due > done[o] ? (due - done[o]) / kBlock : 0) * kBlock;
      }
      if (owed > done[o]) {
        writeBytes(outputs[o], owed - done[o], block);
        done[o] = owed;
      }
    }
    // Tested after the writes, because the read that returns 0 is the one that releases the
    // remainder.
    if (n == 0) break;
  }
}

// Covers the whole process since its start, so only the difference of two calls measures a
// stretch.
double systemSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

FloorFigures timeFloor(FloorJob const& job) {
  std::unique_ptr<char[]> block(new char[kBlock]());
  FloorFigures figures;
  double const system_before = systemSeconds();
  auto const start = std::chrono::steady_clock::now();
  auto phase_start = start;
  std::vector<Fd> outputs;
  for (std::string const& path : job.outputs) {
    outputs.emplace_back(path, O_WRONLY | O_CREAT | O_TRUNC);
  }
  for (std::size_t p = 0; p < job.phases.size(); ++p) {
    if (job.phases[p].written.size() != outputs.size()) {
      throw std::logic_error("a floor phase names no bytes for some output");
    }
    runPhase(job.phases[p], outputs, block.get());
    if (p + 1 == job.phases.size()) {
      for (Fd& out : outputs) out.close();
    }
    figures.phase_seconds.push_back(since(phase_start));
    phase_start = std::chrono::steady_clock::now();
  }
  // Closes the outputs of a job without phases; after a last phase they are already closed and
  // hold -1.
  for (Fd& out : outputs) {
    if (out.get() >= 0) out.close();
  }
  figures.seconds = since(start);
  figures.system_seconds = systemSeconds() - system_before;
  return figures;
}
