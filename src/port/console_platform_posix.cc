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

#include <cerrno>
#include <cstring>
#include <strings.h>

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

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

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

bool startedClosed(std::FILE* stream) {
  int const fd = fileno(stream);
  return fd >= 0 && fd <= 2 && g_started_closed[fd];
}

bool waitUntilWritable(std::FILE* stream) {
  waitForDescriptor(fileno(stream), POLLOUT);
  return true;
}

bool writeToTerminal(char const* text) {
  // O_NOCTTY: opening it never makes a terminal the controlling one.
  int const fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool const written = writeToDescriptor(fd, text, std::strlen(text)) == 0;
  ::close(fd);
  return written;
}

bool sameDestination(std::FILE* a, std::FILE* b) {
  struct stat first;
  struct stat second;
  if (::fstat(fileno(a), &first) != 0 || ::fstat(fileno(b), &second) != 0) {
    return true;
  }
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool sameRegularFile(std::FILE* a, std::FILE* b) {
  struct stat first;
  struct stat second;
  return ::fstat(fileno(a), &first) == 0 && ::fstat(fileno(b), &second) == 0 &&
         S_ISREG(first.st_mode) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool streamIsFile(std::FILE* stream, char const* path) {
  struct stat open_file;
  struct stat named;
  if (::fstat(fileno(stream), &open_file) != 0 || !S_ISREG(open_file.st_mode)) {
    return false;
  }
  if (::stat(path, &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

std::size_t terminalColumns(std::FILE* stream) {
  struct winsize size;
  if (::ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool terminalTakesColour(std::FILE* stream) { return isTerminal(stream); }

SpaceReservation reservationFor(std::FILE* stream, SpaceReservation wanted) {
  struct stat info;
  if (stream == nullptr || ::fstat(fileno(stream), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return SpaceReservation::kNone;
  }
  return wanted;
}

void reserveSpace(std::FILE* stream, std::size_t n,
                  SpaceReservation reservation) {
  // A file opened to append writes at its end, wherever its position is:
  // the reservation is then only early, never wrong. A failure changes
  // nothing: the write that follows tells.
  (void)reserveOnDescriptor(fileno(stream), n, reservation);
}

char pathSeparator() { return '\0'; }

bool userCharsetIsUtf8(std::FILE* /*out*/) {
  char const* const codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 ||
                                strcasecmp(codeset, "utf8") == 0);
}

}  // namespace acesso
