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

std::atomic<bool> refuse_mappings{false};

// Where a fault during a read's copy returns to; set only while that thread
// copies from a mapping.
thread_local sigjmp_buf* copy_recovery = nullptr;

// The handler is installed while any mapping is open.
int open_mappings = 0;
struct sigaction guard_action;
struct sigaction previous_action;

bool ignoredBefore() {
  return (previous_action.sa_flags & SA_SIGINFO) == 0 &&
         previous_action.sa_handler == SIG_IGN;
}

void onBusError(int signal_number, siginfo_t* info, void*) {
  if (copy_recovery != nullptr && info->si_code > 0) {
    siglongjmp(*copy_recovery, 1);
  }
  if (info->si_code > 0) {
    // A fault outside a read's copy: the earlier action is put back and,
    // since returning runs the faulting instruction again, it then takes
    // the fault.
    sigaction(signal_number, &previous_action, nullptr);
    return;
  }
  // Sent by a process, not a fault: it gets the earlier action, as it would
  // without the guard. An ignored one stays ignored; otherwise it is raised
  // again under the earlier action, which ends the process unless that is
  // a handler that returns, and then the guard is put back.
  if (ignoredBefore()) return;
  int const saved_errno = errno;
  sigaction(signal_number, &previous_action, nullptr);
  raise(signal_number);
  sigaction(signal_number, &guard_action, nullptr);
  errno = saved_errno;
}

void installHandler() {
  if (open_mappings++ > 0) return;
  std::memset(&guard_action, 0, sizeof guard_action);
  guard_action.sa_sigaction = onBusError;
  sigemptyset(&guard_action.sa_mask);
  // The signal stays unblocked while the handler runs, as the jump out of
  // it restores no signal mask. A system call that a sent signal
  // interrupts goes on where the action lets the process go on.
  guard_action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESTART;
  sigaction(SIGBUS, &guard_action, &previous_action);
}

void removeHandler() {
  if (--open_mappings > 0) return;
  sigaction(SIGBUS, &previous_action, nullptr);
}

// Copies n bytes from the mapping at src to dst; false when a page of them
// faults. Only the copy runs under the recovery point.
bool guardedCopy(unsigned char* dst, unsigned char const* src, std::size_t n) {
  sigjmp_buf recovery;
  // The mask is not saved here, which would cost a system call on every
  // read; the rare jump back unblocks the signal itself instead.
  if (sigsetjmp(recovery, 0) != 0) {
    copy_recovery = nullptr;
    sigset_t bus;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
    return false;
  }
  copy_recovery = &recovery;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(dst, src, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  copy_recovery = nullptr;
  return true;
}

// Whether the n bytes at bytes are all zero, a word at a time. A slot's
// first word is its state, so a slot that the load wrote ends the search
// there.
bool allZero(unsigned char const* bytes, std::size_t n) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= n; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if (word != 0) return false;
  }
  for (; i < n; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

MappedFile::Opened MappedFile::open(char const* path) {
  close();
  error_ = 0;
  size_ = 0;
  // Without waiting for a FIFO's writer.
  fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return Opened::kFailed;
  }
  return mapOpened();
}

MappedFile::Opened MappedFile::openDescriptor(int descriptor) {
  close();
  error_ = 0;
  size_ = 0;
  fd_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = errno;
    return Opened::kFailed;
  }
  return mapOpened();
}

MappedFile::Opened MappedFile::mapOpened() {
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    error_ = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error_ = EISDIR;
  }
  if (error_ != 0) {
    close();
    return Opened::kFailed;
  }
  // A FIFO or a socket gives no bucket by position: it reads as empty, and
  // the listing never waits on it.
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return Opened::kMapped;
  bool const mappable = !refuse_mappings.load() && info.st_size >= 0 &&
                        static_cast<std::uint64_t>(info.st_size) <=
                            std::numeric_limits<std::size_t>::max();
  void* base = nullptr;
  if (mappable && info.st_size > 0) {
    base = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                  MAP_SHARED, fd_, 0);
  }
  if (!mappable || base == MAP_FAILED) {
    close();
    return Opened::kNotMapped;
  }
  base_ = base;
  length_ = static_cast<std::size_t>(info.st_size);
  size_ = length_;
  if (base_ != nullptr) installHandler();
  return Opened::kMapped;
}

bool MappedFile::read(unsigned char* dst, std::uint64_t offset, std::size_t n) {
  bool const copied =
      guardedCopy(dst, static_cast<unsigned char const*>(base_) + offset, n);
  if (copied && !allZero(dst, n)) return true;
  // A fault means that the file has shrunk. So may bytes that are all zero,
  // which a bucket image never is: the rest of the page where a shrunk file
  // now ends stays mapped, and the system supplies zeros there. Either way
  // the size is taken afresh, and zeros are believed only where the file
  // still reaches.
  if (stillHolds(offset + n) && copied) return true;
  error_ = EIO;
  return false;
}

bool MappedFile::stillHolds(std::uint64_t end) {
  struct stat info;
  if (::fstat(fd_, &info) == 0 && info.st_size >= 0 &&
      static_cast<std::uint64_t>(info.st_size) < size_) {
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
  return end <= size_;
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
}

void refuseMappingsForTesting(bool refuse) { refuse_mappings.store(refuse); }

std::string descriptorName(int descriptor) {
  return "/dev/fd/" + std::to_string(descriptor);
}

}  // namespace acesso
