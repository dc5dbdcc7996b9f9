// SPDX-License-Identifier: MIT
// The file system on POSIX systems: descriptors read with read and pread,
// written with write, waited on with poll, and told apart by device and
// inode.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "port/file_space.h"
#include "port/file_system.h"
#include "port/last_error.h"
#include "port/mapped_file.h"
#include "port/replace_file_platform.h"

namespace acesso {

namespace {

FileKind kindOf(struct stat const& info, int fd) {
  if (S_ISREG(info.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
  if (S_ISFIFO(info.st_mode)) return FileKind::kFifo;
  if (S_ISSOCK(info.st_mode)) return FileKind::kSocket;
  if (S_ISCHR(info.st_mode)) {
    return isatty(fd) ? FileKind::kTerminal : FileKind::kDevice;
  }
  if (S_ISBLK(info.st_mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

FileIdentity identityOf(struct stat const& info) {
  FileIdentity id;
  id.known = true;
  id.device = static_cast<std::uint64_t>(info.st_dev);
  id.node = static_cast<std::uint64_t>(info.st_ino);
  return id;
}

// Waits until fd is ready for events, or at once on failure.
void waitFor(int fd, short events) {
  struct pollfd ready;
  ready.fd = fd;
  ready.events = events;
  ready.revents = 0;
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

// What an open file tells, taken once when it is opened.
class PosixFile {
 public:
  PosixFile(int fd, std::string name, bool owned)
      : fd_(fd), name_(std::move(name)), owned_(owned) {
    struct stat info;
    if (::fstat(fd_, &info) == 0) {
      kind_ = kindOf(info, fd_);
      identity_ = identityOf(info);
    }
  }
  ~PosixFile() { closeFd(); }

  int closeFd() {
    int result = 0;
    if (fd_ >= 0 && owned_) result = ::close(fd_);
    fd_ = -1;
    return result;
  }

  int fd_;
  std::string const name_;
  bool const owned_;
  FileKind kind_ = FileKind::kOther;
  FileIdentity identity_;
};

class PosixReadableFile final : public ReadableFile {
 public:
  PosixReadableFile(int fd, std::string name, bool owned)
      : file_(fd, std::move(name), owned) {}

  std::string const& name() const override { return file_.name_; }
  FileKind kind() const override { return file_.kind_; }
  FileIdentity identity() const override { return file_.identity_; }
  int fd() const { return file_.fd_; }

  Status read(void* at, std::size_t n, std::size_t* got) override {
    *got = 0;
    for (;;) {
      ssize_t const count = ::read(file_.fd_, at, n);
      if (count >= 0) {
        *got = static_cast<std::size_t>(count);
        return Status();
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return Status::Error(errno, file_.name_);
      }
      waitFor(file_.fd_, POLLIN);
    }
  }

  Status readAt(std::uint64_t offset, void* at, std::size_t n,
                std::size_t* got) override {
    *got = 0;
    unsigned char* const to = static_cast<unsigned char*>(at);
    while (*got < n) {
      ssize_t const count = ::pread(file_.fd_, to + *got, n - *got,
                                    static_cast<off_t>(offset + *got));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return Status::Error(errno, file_.name_);
      if (count == 0) break;
      *got += static_cast<std::size_t>(count);
    }
    return Status();
  }

  Status size(std::uint64_t* size) override {
    struct stat info;
    if (::fstat(file_.fd_, &info) != 0)
      return Status::Error(errno, file_.name_);
    *size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return Status();
  }

  bool readMayWait() override {
    if (file_.kind_ == FileKind::kRegular ||
        file_.kind_ == FileKind::kDirectory) {
      return false;
    }
    struct pollfd ready;
    ready.fd = file_.fd_;
    ready.events = POLLIN;
    ready.revents = 0;
    return ::poll(&ready, 1, 0) == 0;
  }

  void waitForWriter() override {
    if (file_.kind_ == FileKind::kFifo) waitFor(file_.fd_, POLLIN);
  }

 private:
  PosixFile file_;
};

class PosixWritableFile final : public WritableFile {
 public:
  // stream, when not null, is the stdio stream that holds fd, closed with
  // it.
  PosixWritableFile(int fd, std::string name, bool owned, std::FILE* stream)
      : file_(fd, std::move(name), owned), stream_(stream) {}
  ~PosixWritableFile() override { (void)close(); }

  std::string const& name() const override { return file_.name_; }
  FileKind kind() const override { return file_.kind_; }
  FileIdentity identity() const override { return file_.identity_; }

  Status write(void const* data, std::size_t n) override {
    char const* at = static_cast<char const*>(data);
    while (n > 0) {
      ssize_t const count = ::write(file_.fd_, at, n);
      if (count > 0) {
        at += count;
        n -= static_cast<std::size_t>(count);
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        waitFor(file_.fd_, POLLOUT);
        continue;
      }
      return Status::Error(count < 0 ? errno : EIO, file_.name_);
    }
    return Status();
  }

  Status reserve(std::size_t n, SpaceReservation how) override {
#if defined(__linux__)
    if (how == SpaceReservation::kNone || n == 0 ||
        file_.kind_ != FileKind::kRegular) {
      return Status();
    }
    off_t const at = ::lseek(file_.fd_, 0, SEEK_CUR);
    if (at < 0) return Status::Error(errno, file_.name_);
    int const mode =
        how == SpaceReservation::kKeepSize ? FALLOC_FL_KEEP_SIZE : 0;
    if (::fallocate(file_.fd_, mode, at, static_cast<off_t>(n)) != 0) {
      return Status::Error(errno, file_.name_);
    }
#else
    (void)n;
    (void)how;
#endif
    return Status();
  }

  Status sync() override {
    return ::fsync(file_.fd_) == 0 ? Status()
                                   : Status::Error(errno, file_.name_);
  }

  Status close() override {
    if (file_.fd_ < 0) return Status();
    int result;
    if (stream_ != nullptr) {
      errno = 0;
      result = std::fclose(stream_);
      stream_ = nullptr;
      file_.fd_ = -1;
    } else {
      result = file_.closeFd();
    }
    return result == 0 ? Status() : Status::Error(lastError(), file_.name_);
  }

  Status keepForReading(std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    int const fd = ::fcntl(file_.fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Status::Error(errno, file_.name_);
    *file = std::make_unique<PosixReadableFile>(fd, file_.name_, true);
    return Status();
  }

 private:
  PosixFile file_;
  std::FILE* stream_;
};

// The mapping of a PosixReadableFile.
class PosixMapping final : public FileMapping {
 public:
  MappedFile& file() { return file_; }

  unsigned char const* bytes() const override { return file_.bytes(); }
  std::uint64_t size() const override { return file_.size(); }
  bool read(unsigned char* dst, std::uint64_t offset, std::size_t n) override {
    return file_.read(dst, offset, n);
  }
  bool guarded(void (*fn)(void*), void* context) override {
    return file_.guarded(fn, context);
  }
  bool stillReaches(std::uint64_t end) override {
    return file_.stillReaches(end);
  }
  void willRead(std::uint64_t offset, std::size_t n) override {
    file_.willRead(offset, n);
  }

 private:
  MappedFile file_;
};

class PosixDirectory final : public Directory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  ~PosixDirectory() override { closeDirectory(fd_); }
  int fd() const { return fd_; }

 private:
  int const fd_;
};

int directoryFd(Directory& directory) {
  return static_cast<PosixDirectory&>(directory).fd();
}

// The writable file for a stream that replace_file's calls opened.
std::unique_ptr<WritableFile> writableFor(std::FILE* stream,
                                          std::string const& name) {
  return std::make_unique<PosixWritableFile>(fileno(stream), name, true,
                                             stream);
}

class PosixFileSystem final : public FileSystem {
 public:
  Status openToRead(char const* path, std::string const& name,
                    std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    int fd;
    do {
      fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::Error(errno, name);
    // The open alone was not to wait; the reads after it wait as usual.
    int const flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
      int const reason = errno;
      ::close(fd);
      return Status::Error(reason, name);
    }
    *file = std::make_unique<PosixReadableFile>(fd, name, true);
    return Status();
  }

  Status openStandardInput(std::string const& name,
                           std::unique_ptr<ReadableFile>* file) override {
    *file = std::make_unique<PosixReadableFile>(STDIN_FILENO, name, false);
    return Status();
  }

  Status map(ReadableFile& file,
             std::unique_ptr<FileMapping>* mapping) override {
    mapping->reset();
    auto made = std::make_unique<PosixMapping>();
    int const fd = static_cast<PosixReadableFile&>(file).fd();
    Status const status = made->file().openDescriptor(fd, file.name().c_str());
    if (!status.ok()) return status;
    if (made->file().mapped()) *mapping = std::move(made);
    return Status();
  }

  FileIdentity identify(char const* path) override {
    struct stat info;
    if (::stat(path, &info) != 0) return FileIdentity();
    return identityOf(info);
  }

  ReplaceTarget findReplaceTarget(char const* name) override {
    return acesso::findReplaceTarget(name);
  }

  Status checkWritable(ReplaceTarget const& target) override {
    return acesso::checkWritable(target);
  }

  Status checkNotPlanted(ReplaceTarget const& target) override {
    return acesso::checkNotPlanted(target);
  }

  bool renameRefused(ReplaceTarget const& target) override {
    return acesso::renameRefused(target);
  }

  Status openDirectory(ReplaceTarget const& target,
                       std::unique_ptr<Directory>* directory) override {
    directory->reset();
    int fd = -1;
    Status const status = acesso::openDirectory(&fd, target);
    if (status.ok()) *directory = std::make_unique<PosixDirectory>(fd);
    return status;
  }

  Status createExclusive(Directory& directory, ReplaceTarget const& target,
                         std::string const& name,
                         std::unique_ptr<WritableFile>* file) override {
    file->reset();
    std::FILE* stream = nullptr;
    // The name is made before the file, so that running out of memory
    // leaves nothing behind.
    std::string const message_name = target.name;
    Status created;
    {
      InterruptsDeferred deferred;
      created = acesso::createExclusive(&stream, directoryFd(directory), target,
                                        name);
    }
    if (created.ok()) *file = writableFor(stream, message_name);
    return created;
  }

  bool isNoCreateError(Status const& status) override {
    return acesso::isNoCreateError(status);
  }

  Status renameOver(Directory& directory, ReplaceTarget const& target,
                    std::string const& name) override {
    Status const renamed =
        acesso::renameOver(directoryFd(directory), target, name);
    if (renamed.ok()) disarmInterruptCleanup();
    return renamed;
  }

  void removeFile(Directory& directory, ReplaceTarget const& target,
                  std::string const& name) override {
    acesso::removeFile(directoryFd(directory), target, name);
    disarmInterruptCleanup();
  }

  Status openInPlace(char const* name,
                     std::unique_ptr<WritableFile>* file) override {
    file->reset();
    std::string const message_name = name;
    std::FILE* stream = nullptr;
    Status const opened = acesso::openInPlace(&stream, name);
    if (opened.ok()) *file = writableFor(stream, message_name);
    return opened;
  }
};

}  // namespace

FileSystem& FileSystem::system() {
  static PosixFileSystem* const file_system = new PosixFileSystem;
  return *file_system;
}

}  // namespace acesso
