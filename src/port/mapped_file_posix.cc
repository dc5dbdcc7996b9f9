// SPDX-License-Identifier: MIT
// The POSIX mapping: mmap of the whole file, and a SIGBUS handler that turns
// a fault inside a read's copy into a failed read.
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "port/mapped_file.h"

namespace acesso {

namespace {

// Where a fault during a read's copy returns to; set only while that thread
// copies from a mapping.
thread_local sigjmp_buf* g_copy_recovery = nullptr;

// The handler is installed while any mapping is open.
int g_open_mappings = 0;
struct sigaction g_guard_action;
struct sigaction g_previous_action;

bool ignoredBefore() {
  return (g_previous_action.sa_flags & SA_SIGINFO) == 0 &&
         g_previous_action.sa_handler == SIG_IGN;
}

void onBusError(int signal_number, siginfo_t* info, void*) {
  if (g_copy_recovery != nullptr && info->si_code > 0) {
    siglongjmp(*g_copy_recovery, 1);
  }
  if (info->si_code > 0) {
    // A fault outside a read's copy: the earlier action is put back and,
    // since returning runs the faulting instruction again, it then takes
    // the fault.
    sigaction(signal_number, &g_previous_action, nullptr);
    return;
  }
  // Sent by a process, not a fault: it gets the earlier action, as it would
  // without the guard. An ignored one stays ignored; otherwise it is raised
  // again under the earlier action, which ends the process unless that is
  // a handler that returns, and then the guard is put back.
  if (ignoredBefore()) return;
  int const saved_errno = errno;
  sigaction(signal_number, &g_previous_action, nullptr);
  raise(signal_number);
  sigaction(signal_number, &g_guard_action, nullptr);
  errno = saved_errno;
}

void installHandler() {
  if (g_open_mappings++ > 0) return;
  std::memset(&g_guard_action, 0, sizeof g_guard_action);
  g_guard_action.sa_sigaction = onBusError;
  sigemptyset(&g_guard_action.sa_mask);
  // The signal stays unblocked while the handler runs, as the jump out of
  // it restores no signal mask. A system call that a sent signal
  // interrupts goes on where the action lets the process go on.
  g_guard_action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESTART;
  sigaction(SIGBUS, &g_guard_action, &g_previous_action);
}

void removeHandler() {
  if (--g_open_mappings > 0) return;
  sigaction(SIGBUS, &g_previous_action, nullptr);
}

// Runs fn(context) under a recovery point: false when a page of the
// mapping that it reads faults. Only fn runs under it.
bool guardedCall(void (*fn)(void*), void* context) {
  sigjmp_buf recovery;
  // The mask is not saved here, which would cost a system call on every
  // call; the rare jump back unblocks the signal itself instead.
  if (sigsetjmp(recovery, 0) != 0) {
    g_copy_recovery = nullptr;
    sigset_t bus;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
    return false;
  }
  g_copy_recovery = &recovery;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  fn(context);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_copy_recovery = nullptr;
  return true;
}

// One read's copy, for guardedCall.
struct Copy {
  unsigned char* dst;
  unsigned char const* src;
  std::size_t n;
};

void copyBytes(void* context) {
  Copy const& copy = *static_cast<Copy const*>(context);
  std::memcpy(copy.dst, copy.src, copy.n);
}

}  // namespace

Status MappedFile::open(char const* path) {
  close();
  // Without waiting for a FIFO's writer.
  fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return Status::Error(errno, path);
  return mapOpened(path);
}

Status MappedFile::openDescriptor(int descriptor, char const* name) {
  close();
  fd_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return Status::Error(errno, name);
  return mapOpened(name);
}

Status MappedFile::mapOpened(char const* name) {
  struct stat info;
  int error = 0;
  if (::fstat(fd_, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    close();
    return Status::Error(error, name);
  }
  // A FIFO or a socket gives no bucket by position: it reads as empty, and
  // the listing never waits on it.
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    mapped_ = true;
    return Status();
  }
  bool const mappable =
      info.st_size >= 0 && static_cast<std::uint64_t>(info.st_size) <=
                               std::numeric_limits<std::size_t>::max();
  void* base = nullptr;
  if (mappable && info.st_size > 0) {
    base = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                  MAP_SHARED, fd_, 0);
  }
  if (!mappable || base == MAP_FAILED) {
    close();
    return Status();
  }
  base_ = base;
  length_ = static_cast<std::size_t>(info.st_size);
  size_.store(length_, std::memory_order_relaxed);
  mapped_ = true;
  if (base_ != nullptr) installHandler();
  return Status();
}

bool MappedFile::read(unsigned char* dst, std::uint64_t offset, std::size_t n) {
  Copy copy{dst, bytes() + offset, n};
  return guardedCall(copyBytes, &copy);
}

bool MappedFile::guarded(void (*fn)(void*), void* context) {
  return guardedCall(fn, context);
}

bool MappedFile::stillReaches(std::uint64_t end) {
  struct stat info;
  if (::fstat(fd_, &info) == 0 && info.st_size >= 0) {
    // Threads that find the file shrunk at once keep the smallest size.
    std::uint64_t const now = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t seen = size_.load(std::memory_order_relaxed);
    while (now < seen &&
           !size_.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
  }
  return end <= size();
}

void MappedFile::willRead(std::uint64_t offset, std::size_t n) {
#if defined(__GNUC__)
  char const* const first = static_cast<char const*>(base_) + offset;
  // One hint for every 64-byte cache line that the range touches.
  std::uintptr_t const line = reinterpret_cast<std::uintptr_t>(first) & 63u;
  for (std::size_t k = 0; k < n + line; k += 64) {
    __builtin_prefetch(first - line + k);
  }
#else
  (void)offset;
  (void)n;
#endif
}

void MappedFile::close() {
  if (base_ != nullptr) {
    ::munmap(base_, length_);
    removeHandler();
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  base_ = nullptr;
  length_ = 0;
  size_.store(0, std::memory_order_relaxed);
  mapped_ = false;
}

std::string descriptorName(int descriptor) {
  return "/dev/fd/" + std::to_string(descriptor);
}

}  // namespace acesso
