// SPDX-License-Identifier: MIT
// The file system on Windows: the C runtime's descriptors, read and written
// in binary mode, told apart by volume and file index. No file is mapped,
// no link is followed, and no space is reserved ahead of a write. Files are
// made with CreateFile (CREATE_NEW), renamed with MoveFileEx
// (MOVEFILE_REPLACE_EXISTING) and removed with DeleteFile, each by its name
// within the directory's path; owners, permission bits and extended
// attributes are POSIX matters, which fail here with ENOTSUP. A new file's
// removal on Ctrl-C is Signals' (signals_windows.cc).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "port/console_platform.h"
#include "port/file_identity_windows.h"
#include "port/file_system.h"
#include "port/signals.h"
#include "port/windows_files.h"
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

// The identity of the open file on fd.
FileIdentity identityOfDescriptor(int fd) {
  return identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

// An open file's descriptor, closed with the object where it is owned.
class WindowsFile {
 public:
  WindowsFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~WindowsFile() { closeFd(); }

  int closeFd() {
    int result = 0;
    if (fd_ >= 0 && owned_) result = _close(fd_);
    fd_ = -1;
    return result;
  }

  int fd_;
  bool const owned_;
};

class WindowsReadableFile final : public ReadableFile {
 public:
  WindowsReadableFile(int fd, std::string name, bool owned)
      : ReadableFile(std::move(name), kindOf(fd), identityOfDescriptor(fd)),
        file_(fd, owned) {}
  int fd() const { return file_.fd_; }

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
      return Status::Error(lastError(), name());
    }
  }

  Status readAt(std::uint64_t offset, void* at, std::size_t n,
                std::size_t* got) override {
    *got = 0;
    __int64 const was = _lseeki64(file_.fd_, 0, SEEK_CUR);
    if (was < 0 ||
        _lseeki64(file_.fd_, static_cast<__int64>(offset), SEEK_SET) < 0) {
      return Status::Error(lastError(), name());
    }
    unsigned char* const to = static_cast<unsigned char*>(at);
    Status status;
    while (*got < n) {
      errno = 0;
      int const count = _read(file_.fd_, to + *got, chunk(n - *got));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        status = Status::Error(lastError(), name());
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
      return Status::Error(lastError(), name());
    *size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return Status();
  }

  bool readMayWait() override {
    if (kind() != FileKind::kFifo) return kind() == FileKind::kTerminal;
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
  // owned says whether close() and the destructor close fd.
  WindowsWritableFile(int fd, std::string name, bool owned = true)
      : WritableFile(std::move(name), kindOf(fd), identityOfDescriptor(fd)),
        file_(fd, owned) {}
  ~WindowsWritableFile() override { (void)close(); }

  int fd() const { return file_.fd_; }

  // Written on the handle, not through the runtime's _write, which takes a
  // write cut short by a full disk (as Wine gives it) for a failure of no
  // known reason, EINVAL, and loses the count: the rest is written again,
  // and the system then says that the disk is full.
  Status write(void const* data, std::size_t n) override {
    if (!file_.owned_) return writeInTextMode(data, n);
    HANDLE const handle = reinterpret_cast<HANDLE>(_get_osfhandle(file_.fd_));
    char const* at = static_cast<char const*>(data);
    while (n > 0) {
      DWORD written = 0;
      if (!WriteFile(handle, at, chunk(n), &written, nullptr)) {
        return Status::Error(errnoOfWin32(GetLastError()), name());
      }
      if (written == 0) return Status::Error(ENOSPC, name());
      at += written;
      n -= written;
    }
    return Status();
  }

  // A standard stream (owned by no object) is written through the
  // runtime's _write, in the text mode that it starts in: each LF reaches a
  // file or a console as CR LF, as in every console program there.
  Status writeInTextMode(void const* data, std::size_t n) {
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
      return Status::Error(count < 0 ? lastError() : ENOSPC, name());
    }
    return Status();
  }

  Status reserve(std::size_t, SpaceReservation) override { return Status(); }

  Status sync() override {
    errno = 0;
    _doserrno = 0;
    return _commit(file_.fd_) == 0 ? Status()
                                   : Status::Error(runtimeError(), name());
  }

  Status close() override {
    if (file_.fd_ < 0) return Status();
    errno = 0;
    _doserrno = 0;
    int const result = file_.closeFd();
    return result == 0 ? Status() : Status::Error(runtimeError(), name());
  }

  // The listing opens the data file by its name again: a file held open
  // there could not be renamed over by another run.
  Status keepForReading(std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    return Status();
  }

  // Windows tells no owners and no POSIX bits.
  Status describe(FileStatus* status) override {
    *status = FileStatus();
    status->kind = kind();
    status->identity = identity();
    return Status();
  }

  Status truncate() override {
    errno = 0;
    _doserrno = 0;
    return _chsize_s(file_.fd_, 0) == 0 ? Status()
                                        : Status::Error(runtimeError(), name());
  }

  Status changeOwner(long long, long long) override { return unsupported(); }
  Status changeMode(unsigned) override { return unsupported(); }
  Status readAttribute(char const*, std::vector<char>* value) override {
    value->clear();
    return unsupported();
  }
  Status writeAttribute(char const*, std::vector<char> const&) override {
    return unsupported();
  }
  Status removeAttribute(char const*) override { return unsupported(); }

 private:
  Status unsupported() const { return Status::Error(ENOTSUP, name()); }

  WindowsFile file_;
};

// Windows holds no directory open: the names are taken within its path.
class WindowsDirectory final : public Directory {
 public:
  explicit WindowsDirectory(std::string path) : path_(std::move(path)) {}
  // base's path within the directory.
  std::string pathOf(std::string const& base) const { return path_ + base; }

 private:
  std::string const path_;
};

std::string pathWithin(Directory& directory, std::string const& base) {
  return static_cast<WindowsDirectory&>(directory).pathOf(base);
}

// What the file at path is, read from a handle that takes nothing from the
// file's other openers.
Status describePath(char const* path, FileStatus* status) {
  *status = FileStatus();
  HANDLE const handle =
      CreateFileW(widePath(path).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return Status::Error(errnoOfWin32(GetLastError()), path);
  }
  BY_HANDLE_FILE_INFORMATION info;
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      if (GetFileInformationByHandle(handle, &info)) {
        bool const directory =
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        status->kind = directory ? FileKind::kDirectory : FileKind::kRegular;
        status->identity = identityOfHandle(handle);
      }
      break;
    case FILE_TYPE_PIPE:
      status->kind = FileKind::kFifo;
      break;
    case FILE_TYPE_CHAR:
      status->kind = FileKind::kDevice;
      break;
    default:
      break;
  }
  CloseHandle(handle);
  return Status();
}

class WindowsFileSystem final : public FileSystem {
 public:
  Status openToRead(char const* path, std::string const& name,
                    std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    int fd;
    do {
      errno = 0;
      fd = _wopen(widePath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Status::Error(lastError(), name);
    *file = std::make_unique<WindowsReadableFile>(fd, name, true);
    return Status();
  }

  Status openStandardInput(std::string const& name,
                           std::unique_ptr<ReadableFile>* file) override {
    // A console keeps its text mode, in which Ctrl-Z ends the input; every
    // other standard input is read as the bytes it holds.
    if (kindOf(0) != FileKind::kTerminal) _setmode(0, _O_BINARY);
    *file = std::make_unique<WindowsReadableFile>(0, name, false);
    return Status();
  }

  // The standard streams keep the text mode they start in, as the console
  // and Notepad read lines.
  ReadableFile& standardInput() override {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    if (input_ == nullptr) {
      (void)openStandardInput("standard input", &input_);
    }
    return *input_;
  }

  WritableFile& standardOutput() override {
    return standardStream(&output_, 1, "standard output");
  }

  WritableFile& standardError() override {
    return standardStream(&error_, 2, "standard error");
  }

  // No file is mapped here.
  Status map(ReadableFile& file,
             std::unique_ptr<FileMapping>* mapping) override {
    mapping->reset();
    if (file.kind() == FileKind::kDirectory) {
      return Status::Error(EISDIR, file.name());
    }
    return Status();
  }

  FileIdentity identify(char const* path) override {
    // Only the file's attributes are read, and every other opener may go on
    // reading, writing or deleting it.
    HANDLE const named = CreateFileW(
        widePath(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return FileIdentity();
    FileIdentity const id = identityOfHandle(named);
    CloseHandle(named);
    return id;
  }

  bool regularFileSize(char const* path, std::uint64_t* size) override {
    std::error_code failed;
    std::filesystem::path const name(widePath(path));
    if (!std::filesystem::is_regular_file(name, failed)) return false;
    std::uintmax_t const bytes = std::filesystem::file_size(name, failed);
    if (failed) return false;
    *size = bytes;
    return true;
  }

  std::string resolvedName(char const* path) override {
    std::error_code failed;
    std::filesystem::path const resolved =
        std::filesystem::weakly_canonical(widePath(path), failed);
    return failed ? std::string() : resolved.string();
  }

  // Symbolic links are not followed here: on Windows they need privileges
  // to make and are rare, and the rename over one replaces the link itself.
  Status describe(char const* path, bool, FileStatus* status) override {
    return describePath(path, status);
  }

  Status readLink(char const* path, std::string*) override {
    return Status::Error(ENOTSUP, path);
  }

  // No check without an open: the system's own refusals stand, at the
  // creation, the rename or the open.
  Status checkWritable(char const* path) override {
    return Status::Error(ENOTSUP, path);
  }

  long long user() override { return -1; }

  Status listAttributes(char const* path,
                        std::vector<std::string>* names) override {
    names->clear();
    return Status::Error(ENOTSUP, path);
  }

  Status readAttribute(char const* path, char const*,
                       std::vector<char>* value) override {
    value->clear();
    return Status::Error(ENOTSUP, path);
  }

  Status openDirectory(std::string const& path, std::string const&,
                       std::unique_ptr<Directory>* directory) override {
    *directory = std::make_unique<WindowsDirectory>(path);
    return Status();
  }

  // Windows gives a new file no POSIX bits: mode is not used.
  Status createWithin(Directory& directory, std::string const& base, unsigned,
                      std::string const& name,
                      std::unique_ptr<WritableFile>* file) override {
    file->reset();
    std::string const path = pathWithin(directory, base);
    std::wstring const wide = widePath(path.c_str());
    Signals::HeldBack signals_held;
    // FILE_SHARE_DELETE lets the interrupt handler remove the file while it
    // is open here.
    HANDLE const handle =
        CreateFileW(wide.c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return Status::Error(errnoOfWin32(GetLastError()), name);
    }
    int const fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                                   _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(handle);
      DeleteFileW(wide.c_str());
      return Status::Error(EMFILE, name);
    }
    if (!Signals::armRemoval(-1, path)) {
      _close(fd);
      DeleteFileW(wide.c_str());
      return Status::Error(ENAMETOOLONG, name);
    }
    *file = std::make_unique<WindowsWritableFile>(fd, name);
    return Status();
  }

  Status renameWithin(Directory& directory, std::string const& from,
                      std::string const& to, std::string const& name) override {
    if (!MoveFileExW(widePath(pathWithin(directory, from).c_str()).c_str(),
                     widePath(pathWithin(directory, to).c_str()).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
      return Status::Error(errnoOfWin32(GetLastError()), name);
    }
    Signals::disarmRemoval();
    return Status();
  }

  Status removeWithin(Directory& directory, std::string const& base) override {
    bool const removed =
        DeleteFileW(widePath(pathWithin(directory, base).c_str()).c_str()) != 0;
    DWORD const error = removed ? 0 : GetLastError();
    Signals::disarmRemoval();
    return removed || error == ERROR_FILE_NOT_FOUND
               ? Status()
               : Status::Error(errnoOfWin32(error), base);
  }

  Status openToWrite(char const* path, WriteOpen how,
                     std::unique_ptr<WritableFile>* file) override {
    file->reset();
    int const emptied = how == WriteOpen::kEmptied ? _O_TRUNC : 0;
    errno = 0;
    _doserrno = 0;
    int const fd = _wopen(widePath(path).c_str(),
                          _O_WRONLY | _O_CREAT | emptied | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return Status::Error(runtimeError(), path);
    *file = std::make_unique<WindowsWritableFile>(fd, path);
    return Status();
  }

 private:
  // The stream on descriptor fd, made when first asked for, so that it is
  // taken as prepareStandardStreams left it; never closed here.
  WritableFile& standardStream(std::unique_ptr<WritableFile>* stream, int fd,
                               char const* name) {
    std::lock_guard<std::mutex> lock(streams_mutex_);
    if (*stream == nullptr) {
      *stream = std::make_unique<WindowsWritableFile>(fd, name, false);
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
  if (auto const* read = dynamic_cast<WindowsReadableFile const*>(&file)) {
    return read->fd();
  }
  if (auto const* written = dynamic_cast<WindowsWritableFile const*>(&file)) {
    return written->fd();
  }
  return -1;
}

std::string directoryOf(std::string const& path) {
  std::string::size_type const separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? std::string()
                                        : path.substr(0, separator + 1);
}

FileSystem& FileSystem::system() {
  static WindowsFileSystem* const file_system = new WindowsFileSystem;
  return *file_system;
}

}  // namespace acesso
