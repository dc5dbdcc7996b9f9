// SPDX-License-Identifier: MIT
#include "io_floor.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::size_t kBlock = 1 << 20;

void readAll(std::string const& path, char* block) {
  int const fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  ssize_t n;
  while ((n = ::read(fd, block, kBlock)) > 0) {
  }
  ::close(fd);
  if (n < 0) throw std::runtime_error("cannot read " + path);
}

void writeBytes(std::string const& path, std::uint64_t bytes,
                char const* block) {
  int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  while (bytes > 0) {
    std::size_t const n =
        bytes < kBlock ? static_cast<std::size_t>(bytes) : kBlock;
    if (::write(fd, block, n) != static_cast<ssize_t>(n)) {
      throw std::runtime_error("cannot write " + path);
    }
    bytes -= n;
  }
  if (::close(fd) != 0) throw std::runtime_error("cannot close " + path);
}

double systemSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

FloorFigures timeFloor(FloorJob const& job) {
  std::unique_ptr<char[]> block(new char[kBlock]());
  double const system_before = systemSeconds();
  auto const start = std::chrono::steady_clock::now();
  for (std::string const& path : job.inputs) readAll(path, block.get());
  for (auto const& output : job.outputs) {
    writeBytes(output.first, output.second, block.get());
  }
  FloorFigures figures;
  figures.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  figures.system_seconds = systemSeconds() - system_before;
  return figures;
}
