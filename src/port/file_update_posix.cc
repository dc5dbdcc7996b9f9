// SPDX-License-Identifier: MIT
// Files changed in place on POSIX systems: open file description locks
// (fcntl F_OFD_SETLK, or flock where there are none), which belong to the
// open file and so conflict between two opens in one process as between
// two processes, pread and pwrite, ftruncate, fsync, and the directory
// synced through a descriptor of its own.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "port/console_platform.h"
#include "port/file_identity_posix.h"
#include "port/file_update.h"

namespace acesso {

namespace {

class PosixLockedFile final : public LockedFile {
 public:
  PosixLockedFile(int fd, std::string name, bool writable,
                  FileIdentity identity)
      : fd_(fd),
        name_(std::move(name)),
        writable_(writable),
        identity_(identity) {}
  ~PosixLockedFile() override { ::close(fd_); }

  std::string const& name() const override { return name_; }
  FileIdentity identity() const override { return identity_; }
  bool writable() const override { return writable_; }
  int fd() const { return fd_; }

  Status tryLock(LockMode mode, bool* taken) override {
    *taken = false;
    for (Lock const& lock : locksOf(mode)) {
      if (!lock.used) continue;
      errno = 0;
      if (setLock(lock, false)) continue;
      int const code = errno;
      unlock();
      if (code == EAGAIN || code == EACCES || code == EWOULDBLOCK) {
        return Status();
      }
      return Status::Error(code != 0 ? code : EIO, name_);
    }
    *taken = true;
    return Status();
  }

  Status lock(LockMode mode) override {
    for (Lock const& lock : locksOf(mode)) {
      if (!lock.used) continue;
      errno = 0;
      if (!setLock(lock, true)) {
        int const code = lastError();
        unlock();
        return Status::Error(code, name_);
      }
    }
    return Status();
  }

  void unlock() override {
#ifdef F_OFD_SETLK
    setLock(Lock{true, F_UNLCK, kChangeByte}, false);
    setLock(Lock{true, F_UNLCK, kReadByte}, false);
#else
    ::flock(fd_, LOCK_UN);
#endif
  }

  Status size(std::uint64_t* size) override {
    struct stat st;
    errno = 0;
    if (::fstat(fd_, &st) != 0) return Status::Error(lastError(), name_);
    *size = static_cast<std::uint64_t>(st.st_size);
    return Status();
  }

  Status readAt(std::uint64_t offset, void* at, std::size_t n,
                std::size_t* got) override {
    *got = 0;
    auto* p = static_cast<unsigned char*>(at);
    while (*got < n) {
      errno = 0;
      ssize_t const r =
          ::pread(fd_, p + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Status::Error(lastError(), name_);
      if (r == 0) break;
      *got += static_cast<std::size_t>(r);
    }
    return Status();
  }

  Status writeAt(std::uint64_t offset, void const* data,
                 std::size_t n) override {
    auto const* p = static_cast<unsigned char const*>(data);
    std::size_t done = 0;
    while (done < n) {
      errno = 0;
      ssize_t const w =
          ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Status::Error(w < 0 ? lastError() : ENOSPC, name_);
      done += static_cast<std::size_t>(w);
    }
    return Status();
  }

  Status truncate(std::uint64_t size) override {
    int result;
    do {
      errno = 0;
      result = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? Status() : Status::Error(lastError(), name_);
  }

  Status sync() override {
    errno = 0;
    return ::fsync(fd_) == 0 ? Status() : Status::Error(lastError(), name_);
  }

 private:
  // One lock, when used: its type (F_RDLCK, F_WRLCK; LOCK_SH, LOCK_EX)
  // on its byte.
  struct Lock {
    bool used;
    int type;
    off_t byte;
  };
  // The two bytes locked, far past any data file's end: open file
  // description locks on them belong to this open of the file, so that
  // another open of it in this process (the listing's) conflicts with them
  // and its close drops none of them.
  static constexpr off_t kChangeByte = off_t{1} << 62;
  static constexpr off_t kReadByte = kChangeByte + 1;

  struct Locks {
    Lock change;
    Lock read;
    Lock const* begin() const { return &change; }
    Lock const* end() const { return &read + 1; }
  };

#ifdef F_OFD_SETLK
  static Locks locksOf(LockMode mode) {
    switch (mode) {
      case LockMode::kRead:
        return {{false, 0, kChangeByte}, { true, F_RDLCK, kReadByte }};
      case LockMode::kChange:
        return {{true, F_WRLCK, kChangeByte}, { true, F_WRLCK, kReadByte }};
      case LockMode::kReplace:
        break;
    }
    return {{true, F_WRLCK, kChangeByte}, { false, 0, kReadByte }};
  }

  bool setLock(Lock const& lock, bool wait) {
    struct flock region = {};
    region.l_type = static_cast<short>(lock.type);
    region.l_whence = SEEK_SET;
    region.l_start = lock.byte;
    region.l_len = 1;
    int result;
    do {
      result = ::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &region);
    } while (result != 0 && errno == EINTR);
    return result == 0;
  }
#else
  // Without locks of parts of a file, one flock stands for both: the load
  // then waits for readers too.
  static Locks locksOf(LockMode mode) {
    int const type = mode == LockMode::kRead ? LOCK_SH : LOCK_EX;
    return {{true, type, 0}, {false, 0, 0}};
  }

  bool setLock(Lock const& lock, bool wait) {
    int result;
    do {
      result = ::flock(fd_, lock.type | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    return result == 0;
  }
#endif

  int const fd_;
  std::string const name_;
  bool const writable_;
  FileIdentity const identity_;
};

// A file written front to back: the journal.
class PosixJournalFile final : public JournalFile {
 public:
  PosixJournalFile(int fd, std::string name)
      : fd_(fd), name_(std::move(name)) {}
  ~PosixJournalFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status write(void const* data, std::size_t n) override {
    auto const* p = static_cast<unsigned char const*>(data);
    std::size_t done = 0;
    while (done < n) {
      errno = 0;
      ssize_t const w = ::write(fd_, p + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Status::Error(w < 0 ? lastError() : ENOSPC, name_);
      done += static_cast<std::size_t>(w);
    }
    return Status();
  }

  Status sync() override {
    errno = 0;
    return ::fsync(fd_) == 0 ? Status() : Status::Error(lastError(), name_);
  }

  Status close() override {
    errno = 0;
    int const result = ::close(fd_);
    fd_ = -1;
    return result == 0 || errno == EINTR ? Status()
                                         : Status::Error(lastError(), name_);
  }

 private:
  int fd_;
  std::string const name_;
};

// path up to its last '/', or "." where it has none.
std::string directoryOf(char const* path) {
  std::string const name(path);
  std::size_t const slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

class PosixFileUpdates final : public FileUpdates {
 public:
  Status openLocked(char const* path, std::string const& name, bool writable,
                    std::unique_ptr<LockedFile>* file) override {
    file->reset();
    // O_NONBLOCK: a FIFO put at the name must not hold the open; it is
    // refused below as no regular file.
    int const flags =
        (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd;
    do {
      errno = 0;
      fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::Error(lastError(), name);
    struct stat st;
    errno = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      int const code = errno != 0 ? errno : EINVAL;
      ::close(fd);
      return Status::Error(code, name);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *file =
        std::make_unique<PosixLockedFile>(fd, name, writable, identityOf(st));
    return Status();
  }

  Status createBeside(char const* path, LockedFile& like,
                      std::unique_ptr<JournalFile>* file) override {
    file->reset();
    struct stat st;
    mode_t mode = 0600;
    if (auto* posix = dynamic_cast<PosixLockedFile*>(&like);
        posix != nullptr && ::fstat(posix->fd(), &st) == 0) {
      mode = st.st_mode & 0666;
    }
    int fd;
    do {
      errno = 0;
      fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::Error(lastError(), path);
    // The umask takes no bits away from what the data file shows.
    ::fchmod(fd, mode);
    *file = std::make_unique<PosixJournalFile>(fd, path);
    return Status();
  }

  bool trustedBeside(char const* path, LockedFile& like) override {
    struct stat st;
    struct stat owner;
    auto* posix = dynamic_cast<PosixLockedFile*>(&like);
    if (::lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid == ::geteuid()) return true;
    return posix != nullptr && ::fstat(posix->fd(), &owner) == 0 &&
           st.st_uid == owner.st_uid;
  }

  bool renamesOverOpenFiles() const override { return true; }

  Status remove(char const* path) override {
    errno = 0;
    return ::unlink(path) == 0 ? Status() : Status::Error(lastError(), path);
  }

  Status syncDirectoryOf(char const* path) override {
    std::string const directory = directoryOf(path);
    errno = 0;
    int const fd =
        ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::Error(lastError(), directory);
    errno = 0;
    int const result = ::fsync(fd);
    int const code = lastError();
    ::close(fd);
    // A file system that cannot sync a directory (EINVAL) keeps no order
    // to wait for.
    if (result != 0 && code != EINVAL) return Status::Error(code, directory);
    return Status();
  }
};

}  // namespace

FileUpdates& FileUpdates::system() {
  static PosixFileUpdates* const updates = new PosixFileUpdates;
  return *updates;
}

}  // namespace acesso
