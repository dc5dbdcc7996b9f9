// SPDX-License-Identifier: MIT
// Files changed in place on Windows: the C runtime's descriptors in binary
// mode, locked with LockFileEx. A lock on Windows keeps other handles from
// the bytes it covers, so the two locks (see LockMode) cover two bytes far
// past any data file's end instead, which every run that locks takes alike.
// Directories keep their entries without a sync.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "port/console_platform.h"
#include "port/file_identity_windows.h"
#include "port/file_update.h"
#include "port/windows_prologue.h"

namespace acesso {

namespace {

// The bytes that the locks cover start at 2^62, beyond any file's end.
constexpr DWORD kLockOffsetHigh = 0x40000000u;

// Turns the calling thread's last Win32 error into an errno value for Status. Call it right after
// the failure, since another system call may replace the code. A full disk becomes ENOSPC, a
// denial or a lock conflict EACCES, and whatever else EIO.
int errnoOfLastError() {
  switch (GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

// Owns the descriptor fd_ and the locks taken through it. Two kinds of state change after
// construction: held_, which records the locks to give back, and the descriptor's position, which
// readAt and writeAt share under position_.
class WindowsLockedFile final : public LockedFile {
 public:
  WindowsLockedFile(int fd, std::string name, bool writable)
      : fd_(fd),
        name_(std::move(name)),
        writable_(writable),
        identity_(identityOfHandle(
            reinterpret_cast<HANDLE>(_get_osfhandle(fd)))) {}
  ~WindowsLockedFile() override {
    // Before _close, because unlock() reaches the locked bytes through the handle behind fd_.
    unlock();
    _close(fd_);
  }

  std::string const& name() const override { return name_; }
  FileIdentity identity() const override { return identity_; }
  bool writable() const override { return writable_; }

  Status tryLock(LockMode mode, bool* taken) override {
    *taken = false;
    if (takeAll(mode, LOCKFILE_FAIL_IMMEDIATELY)) {
      *taken = true;
      return Status();
    }
    DWORD const code = GetLastError();
    // A conflict is an answer and not an error: the Status is good and *taken stays false. takeAll
    // has already given back whatever it got.
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
      return Status();
    }
    return Status::Error(errnoOfLastError(), name_);
  }

  Status lock(LockMode mode) override {
    // Without LOCKFILE_FAIL_IMMEDIATELY, LockFileEx blocks until the byte is granted. A change
    // that waits here for readers already holds the change lock, so other changes and replacements
    // wait behind it.
    return takeAll(mode, 0) ? Status()
                            : Status::Error(errnoOfLastError(), name_);
  }

  void unlock() override {
    for (int k = 0; k < 2; ++k) {
      // Skipping what is not held lets this run after a partial takeAll, and again from the
      // destructor after an explicit unlock.
      if (!held_[k]) continue;
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(k);
      at.OffsetHigh = kLockOffsetHigh;
      UnlockFileEx(handle(), 0, 1, 0, &at);
      held_[k] = false;
    }
  }

  Status size(std::uint64_t* size) override {
    errno = 0;
    __int64 const n = _filelengthi64(fd_);
    if (n < 0) return Status::Error(lastError(), name_);
    *size = static_cast<std::uint64_t>(n);
    return Status();
  }

  Status readAt(std::uint64_t offset, void* at, std::size_t n,
                std::size_t* got) override {
    *got = 0;
    // The descriptor's one position is moved by each read: one at a time.
    std::lock_guard<std::mutex> const hold(position_);
    if (!seek(offset)) return Status::Error(lastError(), name_);
    auto* p = static_cast<unsigned char*>(at);
    while (*got < n) {
      errno = 0;
      int const r = _read(fd_, p + *got, chunk(n - *got));
      if (r < 0) return Status::Error(lastError(), name_);
      // End of the file: the call succeeds with *got below n. A short read above zero goes round
      // again for the rest.
      if (r == 0) break;
      *got += static_cast<std::size_t>(r);
    }
    return Status();
  }

  Status writeAt(std::uint64_t offset, void const* data,
                 std::size_t n) override {
    // The same mutex as in readAt, held from the seek through the last chunk; a read between two
    // chunks would move the position, and the next chunk would land elsewhere.
    std::lock_guard<std::mutex> const hold(position_);
    if (!seek(offset)) return Status::Error(lastError(), name_);
    auto const* p = static_cast<unsigned char const*>(data);
    std::size_t done = 0;
    while (done < n) {
      errno = 0;
      int const w = _write(fd_, p + done, chunk(n - done));
      if (w <= 0) return Status::Error(w < 0 ? lastError() : ENOSPC, name_);
      done += static_cast<std::size_t>(w);
    }
    return Status();
  }

  Status truncate(std::uint64_t size) override {
    // _chsize_s returns its error code directly, so that is what goes into the Status, not errno.
    errno_t const code = _chsize_s(fd_, static_cast<__int64>(size));
    return code == 0 ? Status() : Status::Error(code, name_);
  }

  Status sync() override {
    errno = 0;
    return _commit(fd_) == 0 ? Status() : Status::Error(lastError(), name_);
  }

 private:
  // _read and _write take an unsigned count but return an int, so one call is capped at 2^30
  // bytes, which an int can hold. A request of 2.5 GiB goes as 1 GiB, 1 GiB and 0.5 GiB when each
  // call is filled.
  static unsigned chunk(std::size_t n) {
    return n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
  }

  // The handle is borrowed from the descriptor: _close(fd_) closes it, and CloseHandle must not be
  // called on it.
  HANDLE handle() const {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  }

  // The change lock is byte 0 of the two, the read lock byte 1; the
  // change lock first.
  bool takeAll(LockMode mode, DWORD flags) {
    // kRead takes byte 1 shared, kChange bytes 0 and 1 exclusively, kReplace byte 0 exclusively. A
    // reader and a replacement thus touch different bytes and never conflict.
    bool const change = mode != LockMode::kRead;
    bool const read = mode != LockMode::kReplace;
    bool const exclusive = mode != LockMode::kRead;
    if ((change && !take(0, true, flags)) ||
        (read && !take(1, exclusive, flags))) {
      // Saved across unlock(), whose UnlockFileEx may overwrite it; tryLock and lock read the code
      // after this returns.
      DWORD const code = GetLastError();
      unlock();
      SetLastError(code);
      return false;
    }
    return true;
  }

  bool take(int byte, bool exclusive, DWORD flags) {
    // LockFileEx takes the start of the range from the OVERLAPPED: high word 0x40000000 and low
    // word 0 or 1 give 2^62 or 2^62 + 1. The length is one byte.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(byte);
    at.OffsetHigh = kLockOffsetHigh;
    if (exclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
    held_[byte] = LockFileEx(handle(), flags, 0, 1, 0, &at) != 0;
    return held_[byte];
  }

  bool seek(std::uint64_t offset) {
    errno = 0;
    // _lseeki64 returns the new position, or -1 on failure, so 0 is a success.
    return _lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) >= 0;
  }

  int const fd_;
  std::string const name_;
  bool const writable_;
  FileIdentity const identity_;
  // Indexed by lock byte: 0 change, 1 read. Set by take, cleared by unlock.
  bool held_[2] = {false, false};
  std::mutex position_;
};

// Each write continues where the last one ended. There is no mutex here, so one thread at a time
// may use it.
class WindowsJournalFile final : public JournalFile {
 public:
  WindowsJournalFile(int fd, std::string name)
      : fd_(fd), name_(std::move(name)) {}
  ~WindowsJournalFile() override {
    if (fd_ >= 0) _close(fd_);
  }

  Status write(void const* data, std::size_t n) override {
    auto const* p = static_cast<unsigned char const*>(data);
    std::size_t done = 0;
    while (done < n) {
      std::size_t const left = n - done;
      unsigned const part =
          left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
      errno = 0;
      int const w = _write(fd_, p + done, part);
      // A result of 0 with bytes still to write counts as a full disk; going round again might
      // never end.
      if (w <= 0) return Status::Error(w < 0 ? lastError() : ENOSPC, name_);
      done += static_cast<std::size_t>(w);
    }
    return Status();
  }

  Status sync() override {
    errno = 0;
    return _commit(fd_) == 0 ? Status() : Status::Error(lastError(), name_);
  }

  Status close() override {
    errno = 0;
    int const result = _close(fd_);
    // Cleared even when _close fails, so that the destructor does not close the number again,
    // which another open may have been given by then. write and sync must come before close.
    fd_ = -1;
    return result == 0 ? Status() : Status::Error(lastError(), name_);
  }

 private:
  int fd_;
  std::string const name_;
};

class WindowsFileUpdates final : public FileUpdates {
 public:
  Status openLocked(char const* path, std::string const& name, bool writable,
                    std::unique_ptr<LockedFile>* file) override {
    file->reset();
    errno = 0;
    // _O_BINARY keeps the runtime from translating line ends, which would make file offsets and
    // byte counts disagree. _O_NOINHERIT keeps child processes from holding the file open.
    int const fd = _open(
        path, (writable ? _O_RDWR : _O_RDONLY) | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return Status::Error(lastError(), name);
    // Refuses pipes and character devices such as the console with EINVAL. No object owns fd yet,
    // so it is closed by hand.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) !=
        FILE_TYPE_DISK) {
      _close(fd);
      return Status::Error(EINVAL, name);
    }
    *file = std::make_unique<WindowsLockedFile>(fd, name, writable);
    return Status();
  }

  Status createBeside(char const* path, LockedFile&,
                      std::unique_ptr<JournalFile>* file) override {
    file->reset();
    errno = 0;
    // _O_EXCL with _O_CREAT makes an existing path fail with EEXIST instead of being opened. The
    // mode given here merely keeps the new file from being marked read-only.
    int const fd =
        _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
              _S_IREAD | _S_IWRITE);
    if (fd < 0) return Status::Error(lastError(), path);
    *file = std::make_unique<WindowsJournalFile>(fd, path);
    return Status();
  }

  // Ownership is a POSIX matter: a file's access list stands here.
  bool trustedBeside(char const*, LockedFile&) override { return true; }

  // MoveFileEx refuses to replace a file that another handle holds open.
  bool renamesOverOpenFiles() const override { return false; }

  Status remove(char const* path) override {
    errno = 0;
    return _unlink(path) == 0 ? Status() : Status::Error(lastError(), path);
  }

  Status syncDirectoryOf(char const*) override { return Status(); }
};

}  // namespace

FileUpdates& FileUpdates::system() {
  // Made on the first call, once even if threads race for it, and never deleted, so the reference
  // stays good while other statics are destroyed at exit.
  static WindowsFileUpdates* const updates = new WindowsFileUpdates;
  return *updates;
}

}  // namespace acesso
