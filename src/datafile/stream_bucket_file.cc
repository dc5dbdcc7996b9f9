// SPDX-License-Identifier: MIT
// The stream has no buffer of its own, so that a read is one seek and one
// read of exactly the bytes asked for, instead of a refill of a buffer that
// the next seek throws away.
#include "datafile/stream_bucket_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "port/last_error.h"

namespace acesso {

// Positions past 4 GiB reach the stream as std::streamoff, which must be
// 64-bit (it is under glibc, MinGW-w64 and MSVC alike).
static_assert(sizeof(std::streamoff) >= 8, "64-bit stream positions");

Status StreamBucketFile::open(char const* path, char const* name) {
  // Where no mapping has told, a FIFO is kept from the stream's open, which
  // would wait for a writer.
  std::error_code unknown;
  std::filesystem::file_type const type =
      std::filesystem::status(path, unknown).type();
  if (type == std::filesystem::file_type::fifo ||
      type == std::filesystem::file_type::socket) {
    return Status();
  }
  auto file = std::make_unique<std::ifstream>();
  // Set before opening: afterwards the effect is implementation-defined.
  file->rdbuf()->pubsetbuf(nullptr, 0);
  errno = 0;
  file->open(path, std::ios::in | std::ios::binary);
  if (file->is_open()) {
    stream_ = std::move(file);
    std::streamoff const size = streamLength();
    if (size >= 0) {
      setSize(static_cast<std::uint64_t>(size));
      return Status();
    }
    stream_.reset();
  }
  return Status::Error(lastError(), name);
}

bool StreamBucketFile::copy(unsigned char* dst, std::uint64_t offset,
                            std::size_t n) {
  std::lock_guard<std::mutex> hold(lock_);
  // A failed read leaves the stream failed; clearing it first keeps one
  // failure from spoiling the reads after it.
  stream_->clear();
  errno = 0;
  stream_->seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  stream_->read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
  if (*stream_ && stream_->gcount() == static_cast<std::streamsize>(n)) {
    return true;
  }
  fail(lastError());
  std::streamoff const size = streamLength();
  if (size >= 0) shrinkTo(static_cast<std::uint64_t>(size));
  return false;
}

std::streamoff StreamBucketFile::streamLength() {
  stream_->clear();
  stream_->seekg(0, std::ios::end);
  std::streamoff const size = stream_->tellg();
  stream_->clear();
  return size;
}

}  // namespace acesso
