// SPDX-License-Identifier: MIT
// The file system on Windows: the C runtime's descriptors, read and written
// in binary mode, told apart by volume and file index. No file is mapped,
// no name leads to a FIFO, and no space is reserved ahead of a write.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "port/file_system.h"
#include "port/last_error.h"
#include "port/replace_file_platform.h"
#include "port/windows_prologue.h"

namespace acesso {

namespace {

// The most that one _read or _write moves.
constexpr std::size_t kMostPerCall = INT_MAX;

unsigned chunk(std::size_t n) {
  return static_cast<unsigned>(n < kMostPerCall ? n : kMostPerCall);
}

FileKind kindOf(int fd) {
  HANDLE const handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return FileKind::kOther;
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileInformationByHandle(handle, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileKind::kDirectory;
      }
      return FileKind::kRegular;
    }
    case FILE_TYPE_PIPE:
      return FileKind::kFifo;
    case FILE_TYPE_CHAR: {
      DWORD mode;
      return GetConsoleMode(handle, &mode) ? FileKind::kTerminal
                                           : FileKind::kDevice;
    }
    default:
      return FileKind::kOther;
  }
}

FileIdentity identityOfHandle(HANDLE handle) {
  FileIdentity id;
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return id;
  }
  id.known = true;
  id.device = info.dwVolumeSerialNumber;
  id.node = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return id;
}

// What an open file tells, taken once when it is opened.
class WindowsFile {
 public:
  WindowsFile(int fd, std::string name, bool owned)
      : fd_(fd), name_(std::move(name)), owned_(owned) {
    kind_ = kindOf(fd_);
    identity_ = identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd_)));
  }
  ~WindowsFile() { closeFd(); }

  int closeFd() {
    int result = 0;
    if (fd_ >= 0 && owned_) result = _close(fd_);
    fd_ = -1;
    return result;
  }

  int fd_;
  std::string const name_;
  bool const owned_;
  FileKind kind_ = FileKind::kOther;
  FileIdentity identity_;
};

class WindowsReadableFile final : public ReadableFile {
 public:
  WindowsReadableFile(int fd, std::string name, bool owned)
      : file_(fd, std::move(name), owned) {}

  std::string const& name() const override { return file_.name_; }
  FileKind kind() const override { return file_.kind_; }
  FileIdentity identity() const override { return file_.identity_; }

  Status read(void* at, std::size_t n, std::size_t* got) override {
    *got = 0;
    for (;;) {
      errno = 0;
      int const count = _read(file_.fd_, at, chunk(n));
      if (count >= 0) {
        *got = static_cast<std::size_t>(count);
        return Status();
      }
      if (errno == EINTR) continue;
      return Status::Error(lastError(), file_.name_);
    }
  }

  Status readAt(std::uint64_t offset, void* at, std::size_t n,
                std::size_t* got) override {
    *got = 0;
    __int64 const was = _lseeki64(file_.fd_, 0, SEEK_CUR);
    if (was < 0 ||
        _lseeki64(file_.fd_, static_cast<__int64>(offset), SEEK_SET) < 0) {
      return Status::Error(lastError(), file_.name_);
    }
    unsigned char* const to = static_cast<unsigned char*>(at);
    Status status;
    while (*got < n) {
      errno = 0;
      int const count = _read(file_.fd_, to + *got, chunk(n - *got));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        status = Status::Error(lastError(), file_.name_);
        break;
      }
      if (count == 0) break;
      *got += static_cast<std::size_t>(count);
    }
    _lseeki64(file_.fd_, was, SEEK_SET);
    return status;
  }

  Status size(std::uint64_t* size) override {
    struct _stat64 info;
    if (_fstat64(file_.fd_, &info) != 0)
      return Status::Error(lastError(), file_.name_);
    *size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return Status();
  }

  bool readMayWait() override {
    if (file_.kind_ != FileKind::kFifo)
      return file_.kind_ == FileKind::kTerminal;
    HANDLE const handle = reinterpret_cast<HANDLE>(_get_osfhandle(file_.fd_));
    DWORD available = 0;
    return PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) &&
           available == 0;
  }

  void waitForWriter() override {}

 private:
  WindowsFile file_;
};

class WindowsWritableFile final : public WritableFile {
 public:
  WindowsWritableFile(int fd, std::string name, std::FILE* stream)
      : file_(fd, std::move(name), true), stream_(stream) {}
  ~WindowsWritableFile() override { (void)close(); }

  std::string const& name() const override { return file_.name_; }
  FileKind kind() const override { return file_.kind_; }
  FileIdentity identity() const override { return file_.identity_; }

  Status write(void const* data, std::size_t n) override {
    char const* at = static_cast<char const*>(data);
    while (n > 0) {
      errno = 0;
      int const count = _write(file_.fd_, at, chunk(n));
      if (count > 0) {
        at += count;
        n -= static_cast<std::size_t>(count);
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      return Status::Error(count < 0 ? lastError() : ENOSPC, file_.name_);
    }
    return Status();
  }

  Status reserve(std::size_t, SpaceReservation) override { return Status(); }

  Status sync() override {
    return _commit(file_.fd_) == 0 ? Status()
                                   : Status::Error(lastError(), file_.name_);
  }

  Status close() override {
    if (file_.fd_ < 0) return Status();
    errno = 0;
    int const result = std::fclose(stream_);
    stream_ = nullptr;
    file_.fd_ = -1;
    return result == 0 ? Status() : Status::Error(lastError(), file_.name_);
  }

  // The file is read again by its name.
  Status keepForReading(std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    return Status();
  }

 private:
  WindowsFile file_;
  std::FILE* stream_;
};

// Windows holds no directory open: the names are taken within
// target.directory.
class WindowsDirectory final : public Directory {};

std::unique_ptr<WritableFile> writableFor(std::FILE* stream,
                                          std::string const& name) {
  return std::make_unique<WindowsWritableFile>(_fileno(stream), name, stream);
}

class WindowsFileSystem final : public FileSystem {
 public:
  Status openToRead(char const* path, std::string const& name,
                    std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    int fd;
    do {
      errno = 0;
      fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::Error(lastError(), name);
    *file = std::make_unique<WindowsReadableFile>(fd, name, true);
    return Status();
  }

  Status openStandardInput(std::string const& name,
                           std::unique_ptr<ReadableFile>* file) override {
    _setmode(0, _O_BINARY);
    *file = std::make_unique<WindowsReadableFile>(0, name, false);
    return Status();
  }

  // No file is mapped here.
  Status map(ReadableFile& file,
             std::unique_ptr<FileMapping>* mapping) override {
    mapping->reset();
    if (file.kind() == FileKind::kDirectory)
      return Status::Error(EISDIR, file.name());
    return Status();
  }

  FileIdentity identify(char const* path) override {
    // Only the file's attributes are read, and every other opener may go on
    // reading, writing or deleting it.
    HANDLE const named = CreateFileA(
        path, FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return FileIdentity();
    FileIdentity const id = identityOfHandle(named);
    CloseHandle(named);
    return id;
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

  Status openDirectory(ReplaceTarget const&,
                       std::unique_ptr<Directory>* directory) override {
    *directory = std::make_unique<WindowsDirectory>();
    return Status();
  }

  Status createExclusive(Directory&, ReplaceTarget const& target,
                         std::string const& name,
                         std::unique_ptr<WritableFile>* file) override {
    file->reset();
    std::string const message_name = target.name;
    std::FILE* stream = nullptr;
    Status created;
    {
      InterruptsDeferred deferred;
      created = acesso::createExclusive(&stream, -1, target, name);
    }
    if (created.ok()) *file = writableFor(stream, message_name);
    return created;
  }

  bool isNoCreateError(Status const& status) override {
    return acesso::isNoCreateError(status);
  }

  Status renameOver(Directory&, ReplaceTarget const& target,
                    std::string const& name) override {
    Status const renamed = acesso::renameOver(-1, target, name);
    if (renamed.ok()) disarmInterruptCleanup();
    return renamed;
  }

  void removeFile(Directory&, ReplaceTarget const& target,
                  std::string const& name) override {
    acesso::removeFile(-1, target, name);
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
  static WindowsFileSystem* const file_system = new WindowsFileSystem;
  return *file_system;
}

}  // namespace acesso
