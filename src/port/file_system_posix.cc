// SPDX-License-Identifier: MIT
// The file system on POSIX systems: descriptors read with read and pread,
// written with write, waited on with poll, mapped with mmap, and told apart
// by device and inode; names described with stat and lstat, links read with
// readlink, the right to write asked of faccessat. Files are made, renamed
// and removed with openat (O_EXCL), renameat and unlinkat within a
// directory held open, so that the length of the directory's path does not
// matter, and given owners with fchown, bits with fchmod and extended
// attributes (attributes_posix.cc). A new file's removal by a signal is
// Signals'.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "port/attributes_posix.h"
#include "port/console_platform.h"
#include "port/file_identity_posix.h"
#include "port/file_system.h"
#include "port/memory.h"
#include "port/mounts_posix.h"
#include "port/signals.h"

namespace acesso {

namespace {

FileKind kindOf(struct stat const& info, int fd) {
  if (S_ISREG(info.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
  if (S_ISFIFO(info.st_mode)) return FileKind::kFifo;
  if (S_ISSOCK(info.st_mode)) return FileKind::kSocket;
  if (S_ISCHR(info.st_mode)) {
    return fd >= 0 && isatty(fd) ? FileKind::kTerminal : FileKind::kDevice;
  }
  if (S_ISBLK(info.st_mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

FileStatus statusOf(struct stat const& info, int fd) {
  FileStatus status;
  status.kind = kindOf(info, fd);
  status.link = S_ISLNK(info.st_mode);
  status.mode = static_cast<unsigned>(info.st_mode & 07777);
  status.owner = static_cast<long long>(info.st_uid);
  status.group = static_cast<long long>(info.st_gid);
  status.identity = identityOf(info);
  return status;
}

// Whether a read of fd could now wait: nothing to read at this moment. A
// regular file always polls ready; so does the end of a pipe.
bool nothingToRead(int fd) {
  struct pollfd ready;
  ready.fd = fd;
  ready.events = POLLIN;
  ready.revents = 0;
  int n;
  do {
    n = ::poll(&ready, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n == 0;
}

// Opens path to read without waiting for a FIFO's writer, and clears
// O_NONBLOCK at once, so that every read after it waits as usual. The
// descriptor, or -1 with errno set.
int openWithoutWaiting(char const* path) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int const flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    int const reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
  }
  return fd;
}

// What the open file on fd is (fstat); unknown for no descriptor.
FileStatus statusOfDescriptor(int fd) {
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0) return FileStatus();
  return statusOf(info, fd);
}

// An open file's descriptor, closed with the object where it is owned.
class PosixFile {
 public:
  PosixFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~PosixFile() { (void)closeFd(); }
  PosixFile(PosixFile const&) = delete;
  PosixFile& operator=(PosixFile const&) = delete;

  // The system's errno value for a failed close, or 0.
  int closeFd() {
    int error = 0;
    if (fd_ >= 0 && owned_ && ::close(fd_) != 0) error = errno;
    fd_ = -1;
    return error;
  }

  int fd_;
  bool const owned_;
};

class PosixReadableFile final : public ReadableFile {
 public:
  PosixReadableFile(int fd, std::string name, bool owned)
      : PosixReadableFile(fd, std::move(name), owned, statusOfDescriptor(fd)) {}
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
        return Status::Error(errno, name());
      }
      // Set not to wait by whoever shares it: waited on here.
      waitForDescriptor(file_.fd_, POLLIN);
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
      if (count < 0) return Status::Error(errno, name());
      if (count == 0) break;
      *got += static_cast<std::size_t>(count);
    }
    return Status();
  }

  Status size(std::uint64_t* size) override {
    struct stat info;
    if (::fstat(file_.fd_, &info) != 0) {
      return Status::Error(errno, name());
    }
    *size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return Status();
  }

  bool readMayWait() override {
    if (kind() == FileKind::kRegular || kind() == FileKind::kDirectory) {
      return false;
    }
    return nothingToRead(file_.fd_);
  }

  // A read of a FIFO that no writer has had open yet ends at once, as if the
  // file were over; poll() reports a FIFO opened without waiting only once
  // a writer has written or gone.
  void waitForWriter() override {
    if (kind() == FileKind::kFifo) waitForDescriptor(file_.fd_, POLLIN);
  }

 private:
  PosixReadableFile(int fd, std::string name, bool owned, FileStatus const& is)
      : ReadableFile(std::move(name), is.kind, is.identity), file_(fd, owned) {}

  PosixFile file_;
};

class PosixWritableFile final : public WritableFile {
 public:
  // fd may be -1 until adopt() gives the file; owned says whether close()
  // and the destructor close it.
  PosixWritableFile(int fd, std::string name, bool owned = true)
      : PosixWritableFile(fd, std::move(name), owned, statusOfDescriptor(fd)) {}

  // Takes fd, opened after the object was made.
  void adopt(int fd) {
    file_.fd_ = fd;
    FileStatus const is = statusOfDescriptor(fd);
    openedAs(is.kind, is.identity);
  }
  int fd() const { return file_.fd_; }

  Status write(void const* data, std::size_t n) override {
    int const error = writeToDescriptor(file_.fd_, data, n);
    return error == 0 ? Status() : Status::Error(error, name());
  }

  Status reserve(std::size_t n, SpaceReservation how) override {
    if (kind() != FileKind::kRegular) return Status();
    int const error = reserveOnDescriptor(file_.fd_, n, how);
    return error == 0 ? Status() : Status::Error(error, name());
  }

  Status sync() override {
    return ::fsync(file_.fd_) == 0 ? Status() : Status::Error(errno, name());
  }

  Status close() override {
    int const error = file_.closeFd();
    return error == 0 ? Status() : Status::Error(error, name());
  }

  Status keepForReading(std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    int const fd = ::fcntl(file_.fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Status::Error(errno, name());
    *file = std::make_unique<PosixReadableFile>(fd, name(), true);
    return Status();
  }

  Status describe(FileStatus* status) override {
    struct stat info;
    if (::fstat(file_.fd_, &info) != 0) {
      return Status::Error(errno, name());
    }
    *status = statusOf(info, file_.fd_);
    return Status();
  }

  Status truncate() override {
    return ::ftruncate(file_.fd_, 0) == 0 ? Status()
                                          : Status::Error(errno, name());
  }

  Status changeOwner(long long owner, long long group) override {
    return ::fchown(file_.fd_, static_cast<uid_t>(owner),
                    static_cast<gid_t>(group)) == 0
               ? Status()
               : Status::Error(errno, name());
  }

  Status changeMode(unsigned mode) override {
    return ::fchmod(file_.fd_, static_cast<mode_t>(mode)) == 0
               ? Status()
               : Status::Error(errno, name());
  }

  Status readAttribute(char const* name, std::vector<char>* value) override {
    return acesso::readAttribute(file_.fd_, this->name(), name, value);
  }

  Status writeAttribute(char const* name,
                        std::vector<char> const& value) override {
    return acesso::writeAttribute(file_.fd_, this->name(), name, value);
  }

  Status removeAttribute(char const* name) override {
    return acesso::removeAttribute(file_.fd_, this->name(), name);
  }

 private:
  PosixWritableFile(int fd, std::string name, bool owned, FileStatus const& is)
      : WritableFile(std::move(name), is.kind, is.identity), file_(fd, owned) {}

  PosixFile file_;
};

// One read's copy, for Signals::guarded.
struct Copy {
  unsigned char* dst;
  unsigned char const* src;
  std::size_t n;
};

void copyBytes(void* context) {
  Copy const& copy = *static_cast<Copy const*>(context);
  std::memcpy(copy.dst, copy.src, copy.n);
}

// mmap of the whole file, its descriptor held for the size taken afresh.
// A FIFO or a socket maps as an empty file, with nothing mapped.
class PosixMapping final : public FileMapping {
 public:
  PosixMapping(int fd, void* base, std::size_t length)
      : FileMapping(static_cast<unsigned char const*>(base), length),
        fd_(fd),
        base_(base),
        length_(length) {
    if (base_ != nullptr) Signals::holdBusGuard();
  }
  ~PosixMapping() override {
    if (base_ != nullptr) {
      ::munmap(base_, length_);
      Signals::releaseBusGuard();
    }
    ::close(fd_);
  }

  bool read(unsigned char* dst, std::uint64_t offset, std::size_t n) override {
    Copy copy{dst, bytes() + offset, n};
    return Signals::guarded(copyBytes, &copy);
  }

  bool guarded(void (*fn)(void*), void* context) override {
    return Signals::guarded(fn, context);
  }

  bool stillReaches(std::uint64_t end) override {
    struct stat info;
    if (::fstat(fd_, &info) == 0 && info.st_size >= 0) {
      seeSize(static_cast<std::uint64_t>(info.st_size));
    }
    return end <= size();
  }

 private:
  int const fd_;
  void* const base_;  // null for an empty file
  std::size_t const length_;
};

class PosixDirectory final : public Directory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  ~PosixDirectory() override { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int const fd_;
};

int directoryFd(Directory& directory) {
  return static_cast<PosixDirectory&>(directory).fd();
}

class PosixFileSystem final : public FileSystem {
 public:
  Status openToRead(char const* path, std::string const& name,
                    std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    int const fd = openWithoutWaiting(path);
    if (fd < 0) return Status::Error(errno, name);
    *file = std::make_unique<PosixReadableFile>(fd, name, true);
    return Status();
  }

  Status openStandardInput(std::string const& name,
                           std::unique_ptr<ReadableFile>* file) override {
    *file = std::make_unique<PosixReadableFile>(STDIN_FILENO, name, false);
    return Status();
  }

  ReadableFile& standardInput() override {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    if (input_ == nullptr) {
      (void)openStandardInput("standard input", &input_);
    }
    return *input_;
  }

  WritableFile& standardOutput() override {
    return standardStream(&output_, STDOUT_FILENO, "standard output");
  }

  WritableFile& standardError() override {
    return standardStream(&error_, STDERR_FILENO, "standard error");
  }

  Status map(ReadableFile& file,
             std::unique_ptr<FileMapping>* mapping) override {
    mapping->reset();
    // Only a file that this file system opened has a descriptor to map.
    auto* const opened = dynamic_cast<PosixReadableFile*>(&file);
    if (opened == nullptr) return Status::Error(EBADF, file.name());
    // The mapping holds a descriptor of its own, for the size taken
    // afresh, so that the file may close first.
    int const fd = ::fcntl(opened->fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Status::Error(errno, file.name());
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0) {
      error = errno;
    } else if (S_ISDIR(info.st_mode)) {
      error = EISDIR;
    }
    if (error != 0) {
      ::close(fd);
      return Status::Error(error, file.name());
    }
    // A FIFO or a socket gives no bytes by position: it maps as empty, and
    // its reader never waits on it.
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
      *mapping = std::make_unique<PosixMapping>(fd, nullptr, 0);
      return Status();
    }
#ifdef ACESSO_NO_MAPPING
    // A build that reads every file without a mapping.
    bool const mappable = false;
#else
    bool const mappable =
        info.st_size >= 0 && static_cast<std::uint64_t>(info.st_size) <=
                                 std::numeric_limits<std::size_t>::max();
#endif
    void* base = nullptr;
    if (mappable && info.st_size > 0) {
      base = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                    MAP_SHARED, fd, 0);
      if (base == MAP_FAILED && errno == ENOMEM) {
        // The blocks' kept memory may hold the room that the mapping needs.
        LargeMemory::giveBackKept();
        base = ::mmap(nullptr, static_cast<std::size_t>(info.st_size),
                      PROT_READ, MAP_SHARED, fd, 0);
      }
    }
    if (!mappable || base == MAP_FAILED) {
      // No mapping: the file is read with readAt instead.
      ::close(fd);
      return Status();
    }
    *mapping = std::make_unique<PosixMapping>(
        fd, base, static_cast<std::size_t>(info.st_size));
    return Status();
  }

  FileIdentity identify(char const* path) override {
    struct stat info;
    if (::stat(path, &info) != 0) return FileIdentity();
    return identityOf(info);
  }

  bool regularFileSize(char const* path, std::uint64_t* size) override {
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *size = static_cast<std::uint64_t>(info.st_size);
    return true;
  }

  std::string resolvedName(char const* path) override {
    std::error_code failed;
    std::filesystem::path const resolved =
        std::filesystem::weakly_canonical(path, failed);
    return failed ? std::string() : resolved.string();
  }

  Status describe(char const* path, bool follow_links,
                  FileStatus* status) override {
    struct stat info;
    int const failed =
        follow_links ? ::stat(path, &info) : ::lstat(path, &info);
    if (failed != 0) return Status::Error(errno, path);
    // A terminal is told apart only on an open file: by name it is a device.
    *status = statusOf(info, -1);
    describeMount(path, follow_links, status);
    return Status();
  }

  Status readLink(char const* path, std::string* text) override {
    std::vector<char> buffer(256);
    for (;;) {
      ssize_t const n = ::readlink(path, buffer.data(), buffer.size());
      if (n < 0) return Status::Error(errno, path);
      if (static_cast<std::size_t>(n) < buffer.size()) {
        text->assign(buffer.data(), static_cast<std::size_t>(n));
        return Status();
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  Status checkWritable(char const* path) override {
    // The system's own verdict for the effective user, permission bits and
    // access lists alike, without opening the file: an open for writing
    // could block on a lease or wake those who watch the file.
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0
               ? Status()
               : Status::Error(errno, path);
  }

  long long user() override { return static_cast<long long>(geteuid()); }

  Status listAttributes(char const* path,
                        std::vector<std::string>* names) override {
    return acesso::listAttributes(path, names);
  }

  Status readAttribute(char const* path, char const* name,
                       std::vector<char>* value) override {
    return acesso::readAttribute(path, name, value);
  }

  Status openDirectory(std::string const& path, std::string const& name,
                       std::unique_ptr<Directory>* directory) override {
    directory->reset();
#ifdef O_PATH
    int const flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    int const flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    int const fd = ::open(path.empty() ? "." : path.c_str(), flags);
    if (fd < 0) return Status::Error(errno, name);
    *directory = std::make_unique<PosixDirectory>(fd);
    return Status();
  }

  Status createWithin(Directory& held, std::string const& base, unsigned mode,
                      std::string const& name,
                      std::unique_ptr<WritableFile>* file) override {
    file->reset();
    int const directory = directoryFd(held);
    // The file's object is made before the file, so that running out of
    // memory leaves nothing behind.
    auto made = std::make_unique<PosixWritableFile>(-1, name);
    Signals::HeldBack signals_held;
    int const fd = openat(directory, base.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                          static_cast<mode_t>(mode));
    if (fd < 0) return Status::Error(errno, name);
    if (!Signals::armRemoval(directory, base)) {
      ::close(fd);
      unlinkat(directory, base.c_str(), 0);
      return Status::Error(ENAMETOOLONG, name);
    }
    made->adopt(fd);
    *file = std::move(made);
    return Status();
  }

  Status renameWithin(Directory& directory, std::string const& from,
                      std::string const& to, std::string const& name) override {
    int const fd = directoryFd(directory);
    if (renameat(fd, from.c_str(), fd, to.c_str()) != 0) {
      return Status::Error(errno, name);
    }
    Signals::disarmRemoval();
    return Status();
  }

  Status removeWithin(Directory& directory, std::string const& base) override {
    int const removed = unlinkat(directoryFd(directory), base.c_str(), 0);
    int const error = removed == 0 || errno == ENOENT ? 0 : errno;
    Signals::disarmRemoval();
    return error == 0 ? Status() : Status::Error(error, base);
  }

  Status openToWrite(char const* path, WriteOpen how,
                     std::unique_ptr<WritableFile>* file) override {
    file->reset();
    auto made = std::make_unique<PosixWritableFile>(-1, path);
    int const fd = how == WriteOpen::kEmptied
                       ? openEmptied(path)
                       : openUnchangedWithoutWaiting(path);
    if (fd < 0) return Status::Error(errno, path);
    made->adopt(fd);
    *file = std::move(made);
    return Status();
  }

 private:
  // No O_CREAT for a name that is there: a sticky directory may refuse to
  // create anew a file that it lets be written. The descriptor, or -1 with
  // errno.
  static int openEmptied(char const* path) {
    int const fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 || errno != ENOENT) return fd;
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                  0666);
  }

  // Opened without waiting for a FIFO's reader, and then set to wait as
  // usual. The descriptor, or -1 with errno.
  static int openUnchangedWithoutWaiting(char const* path) {
    int const flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path, flags);
    if (fd < 0 && errno == ENOENT)
      fd = ::open(path, flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return -1;
    int const now = ::fcntl(fd, F_GETFL);
    if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
      int const reason = errno;
      ::close(fd);
      errno = reason;
      return -1;
    }
    return fd;
  }

 private:
  // The stream on descriptor fd, made when first asked for, so that it is
  // taken as prepareStandardStreams left it; never closed here.
  WritableFile& standardStream(std::unique_ptr<WritableFile>* stream, int fd,
                               char const* name) {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    if (*stream == nullptr) {
      *stream = std::make_unique<PosixWritableFile>(fd, name, false);
    }
    return **stream;
  }

  std::mutex streams_mutex_;  // guards what follows
  std::unique_ptr<ReadableFile> input_;
  std::unique_ptr<WritableFile> output_;
  std::unique_ptr<WritableFile> error_;
};

}  // namespace

int descriptorOf(OpenFile const& file) {
  if (auto const* read = dynamic_cast<PosixReadableFile const*>(&file)) {
    return read->fd();
  }
  if (auto const* written = dynamic_cast<PosixWritableFile const*>(&file)) {
    return written->fd();
  }
  return -1;
}

std::string directoryOf(std::string const& path) {
  std::string::size_type const slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

FileSystem& FileSystem::system() {
  static PosixFileSystem* const file_system = new PosixFileSystem;
  return *file_system;
}

}  // namespace acesso
