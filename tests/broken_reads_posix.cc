// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "broken_reads.h"
#include "sanitizers.h"

namespace acesso {

int nextDescriptor() {
  int const fd = open("/dev/null", O_RDONLY);
  if (fd >= 0) close(fd);
  return fd;
}

bool breakReads(int fd, std::filesystem::path const& path) {
  struct stat held;
  struct stat named;
  if (fd < 0 || fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0) {
    return false;
  }
  if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return false;
  int const write_only = open("/dev/null", O_WRONLY);
  if (write_only < 0) return false;
  bool const replaced = dup2(write_only, fd) == fd;
  close(write_only);
  return replaced;
}

namespace {

constexpr int kDescriptorsLookedAt = 8;

}  // namespace

std::string drainWhileBreakingReads(
    std::filesystem::path const& path,
    std::function<void(std::FILE* out)> const& phase, bool* broken) {
  *broken = false;
  // ThreadSanitizer does not see that the drain's reads come after the
  // phase's writes: stdio makes those system calls inside the C library,
  // where it does not look. It then takes the drain's look at the phase's
  // descriptor for a race.
#ifdef ACESSO_TEST_TSAN
  (void)path;
  (void)phase;
  return {};
#endif
  int ends[2];
  if (pipe(ends) != 0) return {};
#ifdef F_SETPIPE_SZ
  // One page: the phase can then write only a few records ahead of the
  // drain. Without it a pipe holds 64 KiB, less than the first block's
  // output of the callers.
  fcntl(ends[1], F_SETPIPE_SZ, 4096);
#endif
  std::FILE* const out = fdopen(ends[1], "wb");
  if (out == nullptr) {
    close(ends[0]);
    close(ends[1]);
    return {};
  }
  int const fd = nextDescriptor();
  std::string text;
  std::thread drain([&] {
    // The first byte, or the end of the output. One byte read leaves the
    // pipe as full, to within a byte.
    char buffer[4096];
    ssize_t n = read(ends[0], buffer, 1);
    // The phase may hold other files open before path, such as the data
    // file beside the query file: the first few descriptors are looked at.
    for (int k = fd; k >= 0 && k < fd + kDescriptorsLookedAt && !*broken; ++k) {
      *broken = breakReads(k, path);
    }
    for (; n > 0; n = read(ends[0], buffer, sizeof buffer)) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
  });
  phase(out);
  std::fclose(out);
  drain.join();
  close(ends[0]);
  return text;
}

}  // namespace acesso
