// The stream has no buffer of its own, so that a read is one seek and one
// read of exactly the bytes asked for, instead of a refill of a buffer that
// the next seek throws away.
#include "io/stream_file.h"

#include <cerrno>

#include "port/last_error.h"

namespace acesso {

// Positions past 4 GiB reach the stream as std::streamoff, which must be
// 64-bit (it is under glibc, MinGW-w64 and MSVC alike).
static_assert(sizeof(std::streamoff) >= 8, "64-bit stream positions");

bool StreamFile::open(char const* path) {
  close();
  error_ = 0;
  size_ = 0;
  auto file = std::make_unique<std::ifstream>();
  // Set before opening: afterwards the effect is implementation-defined.
  file->rdbuf()->pubsetbuf(nullptr, 0);
  errno = 0;
  file->open(path, std::ios::in | std::ios::binary);
  if (file->is_open()) {
    file_ = std::move(file);
    std::streamoff const size = length();
    if (size >= 0) {
      size_ = static_cast<std::uint64_t>(size);
      return true;
    }
    close();
  }
  error_ = lastError();
  return false;
}

bool StreamFile::read(unsigned char* dst, std::uint64_t offset, std::size_t n) {
  // A failed read leaves the stream failed; clearing it first keeps one
  // failure from spoiling the reads after it.
  file_->clear();
  errno = 0;
  file_->seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  file_->read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
  if (*file_ && file_->gcount() == static_cast<std::streamsize>(n)) {
    return true;
  }
  error_ = lastError();
  std::streamoff const size = length();
  if (size >= 0 && static_cast<std::uint64_t>(size) < size_) {
    size_ = static_cast<std::uint64_t>(size);
  }
  return false;
}

std::streamoff StreamFile::length() {
  file_->clear();
  file_->seekg(0, std::ios::end);
  std::streamoff const size = file_->tellg();
  file_->clear();
  return size;
}

}  // namespace acesso
