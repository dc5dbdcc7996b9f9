// SPDX-License-Identifier: MIT
// The console's platform layer on POSIX systems. Two streams lead to the
// same place when they have the same device and inode number, which is
// what one terminal, one file and one pipe have on every descriptor open on
// them, and what every name of one file leads to.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "port/console_platform.h"
#include "port/signals.h"

namespace acesso {

namespace {

// Which of descriptors 0, 1 and 2 were closed at start-up. Once set, a flag
// stays: a later call finds the null device there.
bool g_started_closed[3] = {false, false, false};

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

void openClosedDescriptors() {
  int const flags[] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd <= 2; ++fd) {
    if (isOpen(fd)) continue;
    g_started_closed[fd] = true;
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
  Signals::ignoreWriteSignals();
}

bool standardOutputReaderGone(int code) { return code == EPIPE; }

void endAsBrokenPipe() { Signals::endAsBrokenPipe(); }

void waitForDescriptor(int fd, short events) {
  struct pollfd ready;
  ready.fd = fd;
  ready.events = events;
  ready.revents = 0;
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

int writeToDescriptor(int fd, void const* data, std::size_t n) {
  char const* at = static_cast<char const*>(data);
  while (n > 0) {
    ssize_t const count = ::write(fd, at, n);
    if (count > 0) {
      at += count;
      n -= static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitForDescriptor(fd, POLLOUT);
      continue;
    }
    return count < 0 ? errno : EIO;
  }
  return 0;
}

int reserveOnDescriptor(int fd, std::size_t n, SpaceReservation how) {
#if defined(__linux__)
  if (how == SpaceReservation::kNone || n == 0) return 0;
  off_t const at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return errno;
  int const mode = how == SpaceReservation::kKeepSize ? FALLOC_FL_KEEP_SIZE : 0;
  if (::fallocate(fd, mode, at, static_cast<off_t>(n)) != 0) return errno;
#else
  (void)fd;
  (void)n;
  (void)how;
#endif
  return 0;
}

bool startedClosed(StandardStream stream) {
  return g_started_closed[static_cast<int>(stream)];
}

bool writeToTerminal(char const* text) {
  // O_NOCTTY: opening it never makes a terminal the controlling one.
  int const fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool const written = writeToDescriptor(fd, text, std::strlen(text)) == 0;
  ::close(fd);
  return written;
}

bool sameDestination(OpenFile const& a, OpenFile const& b) {
  FileIdentity const first = a.identity();
  FileIdentity const second = b.identity();
  return !first.known || !second.known || first.sameAs(second);
}

bool fileIsNamed(OpenFile const& file, char const* path) {
  struct stat named;
  if (file.kind() != FileKind::kRegular || !file.identity().known ||
      ::stat(path, &named) != 0) {
    return false;
  }
  return file.identity().device == static_cast<std::uint64_t>(named.st_dev) &&
         file.identity().node == static_cast<std::uint64_t>(named.st_ino);
}

std::size_t terminalColumns(OpenFile const& file) {
  struct winsize size;
  int const fd = descriptorOf(file);
  if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool terminalTakesColour(OpenFile const& file) {
  return file.kind() == FileKind::kTerminal;
}

char pathSeparator() { return '\0'; }

bool userCharsetIsUtf8(OpenFile const& /*out*/) {
  char const* const codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 ||
                                strcasecmp(codeset, "utf8") == 0);
}

}  // namespace acesso
