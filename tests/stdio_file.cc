// SPDX-License-Identifier: MIT
#include "stdio_file.h"

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace acesso {

// Adapts a stdio stream to the file interfaces. The constructors classify the stream once, from
// its descriptor, and later reads and writes turn stdio's error flag into a Status that carries an
// errno value. The stream is borrowed: nothing here closes it.
FileKind kindOfStream(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) ? FileKind::kTerminal : FileKind::kRegular;
#else
  int const fd = fileno(stream);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0) return FileKind::kOther;
  if (S_ISREG(info.st_mode)) return FileKind::kRegular;
  if (S_ISFIFO(info.st_mode)) return FileKind::kFifo;
  if (S_ISCHR(info.st_mode)) {
    return isatty(fd) ? FileKind::kTerminal : FileKind::kDevice;
  }
  return FileKind::kOther;
#endif
}

StdioWritableFile::StdioWritableFile(std::FILE* stream, std::string name)
    : WritableFile(std::move(name), kindOfStream(stream), FileIdentity()),
      stream_(stream) {}

Status StdioWritableFile::write(void const* data, std::size_t n) {
  errno = 0;
  // Flushing within the call makes a failure of buffered bytes show in this write's Status, not in
  // a later one.
  if (std::fwrite(data, 1, n, stream_) != n || std::fflush(stream_) != 0) {
    // stdio may fail without setting errno, so a value still 0 since the reset becomes EIO.
    int const error = errno != 0 ? errno : EIO;
    std::clearerr(stream_);
    return Status::Error(error, name());
  }
  return Status();
}

Status StdioWritableFile::keepForReading(std::unique_ptr<ReadableFile>* file) {
  // Success with a null file: no reader is handed back.
  file->reset();
  return Status();
}

Status StdioWritableFile::describe(FileStatus* status) {
  *status = FileStatus();
  status->kind = kind();
  return Status();
}

StdioReadableFile::StdioReadableFile(std::FILE* stream, std::string name)
    : ReadableFile(std::move(name), kindOfStream(stream), FileIdentity()),
      stream_(stream) {}

Status StdioReadableFile::read(void* at, std::size_t n, std::size_t* got) {
  errno = 0;
  *got = std::fread(at, 1, n, stream_);
  // Bytes that came before an error are delivered as a success. Zero bytes without the error flag
  // mean the end of the stream.
  if (*got == 0 && std::ferror(stream_)) {
    int const error = errno != 0 ? errno : EIO;
    std::clearerr(stream_);
    return Status::Error(error, name());
  }
  return Status();
}

}  // namespace acesso
