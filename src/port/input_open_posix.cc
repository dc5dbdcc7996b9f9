// SPDX-License-Identifier: MIT
// Opening a file to read without waiting, on POSIX systems: O_NONBLOCK lets
// the open of a FIFO without a writer return, and is cleared at once, so
// that every read after it waits as usual. A read of a FIFO that no writer
// has had open yet ends at once, as if the file were over, so its first
// read waits in poll() for a writer first: poll() reports a FIFO opened so
// only once a writer has written or gone.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "port/input_open.h"

namespace acesso {

std::FILE* openToRead(char const* path) {
  int fd;
  do {
    errno = 0;
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  int const flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    int const reason = errno;
    ::close(fd);
    errno = reason;
    return nullptr;
  }
  errno = 0;
  std::FILE* const stream = ::fdopen(fd, "rb");
  if (stream == nullptr) {
    int const reason = errno;
    ::close(fd);
    errno = reason;
  }
  return stream;
}

bool readsNeverWait(std::FILE* stream) {
  struct stat info;
  return ::fstat(fileno(stream), &info) == 0 &&
         (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

void waitForWriter(std::FILE* stream) {
  struct stat info;
  if (::fstat(fileno(stream), &info) != 0 || !S_ISFIFO(info.st_mode)) return;
  struct pollfd ready;
  ready.fd = fileno(stream);
  ready.events = POLLIN;
  ready.revents = 0;
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace acesso
