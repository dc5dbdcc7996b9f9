// The terminal on POSIX systems.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port/terminal.h"

namespace acesso {

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool writeToTerminal(char const* text) {
  // O_NOCTTY: opening it never makes a terminal the controlling one.
  int const fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  char const* p = text;
  std::size_t left = std::strlen(text);
  while (left != 0) {
    ssize_t const n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return left == 0;
}

}  // namespace acesso
