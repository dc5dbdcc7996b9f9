#include "port/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace acesso {

namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

void openClosedDescriptors() {
  int const flags[] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd <= 2; ++fd) {
    if (isOpen(fd)) continue;
    // The lowest free descriptor is fd itself, since those below it are
    // open by now; dup2 covers a system that hands out another.
    int const opened = open("/dev/null", flags[fd]);
    if (opened < 0) return;
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

void prepareStandardStreams() {
  openClosedDescriptors();
  std::signal(SIGPIPE, SIG_IGN);
}

void readStandardInputAsBytes() {}

}  // namespace acesso
