// SPDX-License-Identifier: MIT
// The stream has no buffer of its own, so that a read is one seek and one
// read of exactly the bytes asked for, instead of a refill of a buffer that
// the next seek throws away.
#include "datafile/bucket_file.h"

#include <cassert>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "port/last_error.h"

namespace acesso {

// Positions past 4 GiB reach the stream as std::streamoff, which must be
// 64-bit (it is under glibc, MinGW-w64 and MSVC alike).
static_assert(sizeof(std::streamoff) >= 8, "64-bit stream positions");

Status BucketFile::open(char const* path) {
  close();
  name_ = path;
  Status const mapping = mapped_.open(path);
  if (!mapping.ok() || mapped_.mapped()) return mapping;
  // Where the mapping has not told (no mapping on this system), a FIFO is
  // kept from the stream's open, which would wait for a writer.
  std::error_code unknown;
  std::filesystem::file_type const type =
      std::filesystem::status(path, unknown).type();
  if (type == std::filesystem::file_type::fifo ||
      type == std::filesystem::file_type::socket) {
    empty_ = true;
    return Status();
  }
  return openStream(path, path);
}

Status BucketFile::openDescriptor(int descriptor, char const* name) {
  close();
  name_ = name;
  Status const mapping = mapped_.openDescriptor(descriptor, name);
  if (!mapping.ok() || mapped_.mapped()) return mapping;
  std::string const path = descriptorName(descriptor);
  if (path.empty()) return Status::Error(EBADF, name);
  return openStream(path.c_str(), name);
}

void BucketFile::willRead(Location const& where, int index) {
  assert(index >= 0 && index < SLOTS_POR_BUCKET);
  if (where.miss != Miss::kNone || !mapped_.mapped()) return;
  mapped_.willRead(where.start + offsetSlot(index), kSlotSize);
}

Status BucketFile::status() const {
  std::lock_guard<std::mutex> hold(status_lock_);
  if (status_code_ == 0) return Status();
  return Status::Error(status_code_, name_);
}

void BucketFile::fail(int code) {
  std::lock_guard<std::mutex> hold(status_lock_);
  status_code_ = code;
}

SlotView BucketFile::readSlot(Location const& where, int index,
                              unsigned char* copy, Miss* miss) {
  assert(index >= 0 && index < SLOTS_POR_BUCKET);
  if (!readRange(copy, where, offsetSlot(index), kSlotSize, miss)) {
    return SlotView();
  }
  return SlotView(copy);
}

unsigned char const* BucketFile::read(std::int64_t number, unsigned char* image,
                                      Miss* miss) {
  if (!readRange(image, locate(number), 0, TAMANHO_BUCKET, miss)) {
    return nullptr;
  }
  return image;
}

bool BucketFile::readRange(unsigned char* dst, Location const& where,
                           std::size_t at, std::size_t n, Miss* miss) {
  *miss = where.miss;
  if (*miss != Miss::kNone) return false;
  if (copy(dst, where.start + at, n)) return true;
  // A failed read takes the file's size afresh: a file that has shrunk
  // since it was located names the miss as a run started now would.
  Miss const now = missAt(where.start);
  *miss = now != Miss::kNone ? now : Miss::kReadError;
  return false;
}

bool BucketFile::copy(unsigned char* dst, std::uint64_t offset, std::size_t n) {
  std::uint64_t const size = this->size();
  if (offset > size || n > size - offset) {
    fail(EINVAL);
    return false;
  }
  if (!mapped_.mapped()) return readStream(dst, offset, n);
  bool const copied = mapped_.read(dst, offset, n);
  if (copied && !allZero(dst, n)) return true;
  // A fault means that the file has shrunk. So may bytes that are all zero,
  // which a stored slot never is: the rest of the page where a shrunk file
  // now ends stays mapped, and the system supplies zeros there. Either way
  // the size is taken afresh, and zeros are believed only where the file
  // still reaches.
  if (mapped_.stillReaches(offset + n) && copied) return true;
  fail(EIO);
  return false;
}

Status BucketFile::openStream(char const* path, char const* name) {
  auto file = std::make_unique<std::ifstream>();
  // Set before opening: afterwards the effect is implementation-defined.
  file->rdbuf()->pubsetbuf(nullptr, 0);
  errno = 0;
  file->open(path, std::ios::in | std::ios::binary);
  if (file->is_open()) {
    stream_ = std::move(file);
    std::streamoff const size = streamLength();
    if (size >= 0) {
      stream_size_.store(static_cast<std::uint64_t>(size),
                         std::memory_order_relaxed);
      return Status();
    }
    stream_.reset();
  }
  return Status::Error(lastError(), name);
}

bool BucketFile::readStream(unsigned char* dst, std::uint64_t offset,
                            std::size_t n) {
  std::lock_guard<std::mutex> hold(stream_lock_);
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
  // Only this read, under the lock, makes the size smaller.
  std::streamoff const size = streamLength();
  if (size >= 0 && static_cast<std::uint64_t>(size) < this->size()) {
    stream_size_.store(static_cast<std::uint64_t>(size),
                       std::memory_order_relaxed);
  }
  return false;
}

std::streamoff BucketFile::streamLength() {
  stream_->clear();
  stream_->seekg(0, std::ios::end);
  std::streamoff const size = stream_->tellg();
  stream_->clear();
  return size;
}

void BucketFile::close() {
  mapped_.close();
  stream_.reset();
  stream_size_.store(0, std::memory_order_relaxed);
  empty_ = false;
  status_code_ = 0;
}

char const* describeMiss(BucketFile::Miss miss) {
  switch (miss) {
    case BucketFile::Miss::kNone:
      return "found";
    case BucketFile::Miss::kBelowOne:
      return "bucket numbers start at 1";
    case BucketFile::Miss::kPastEnd:
      return "the data file ends before this bucket";
    case BucketFile::Miss::kCutShort:
      return "the data file ends inside this bucket";
    case BucketFile::Miss::kReadError:
      return "the data file could not be read here";
  }
  return "unknown";
}

}  // namespace acesso
