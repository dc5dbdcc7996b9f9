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

SlotView BucketFile::readSlot(Location const& where, int index, Miss* miss) {
  assert(index >= 0 && index < SLOTS_POR_BUCKET);
  std::size_t const at = offsetSlot(index);
  if (!readRange(image_ + at, where, at, kSlotSize, miss)) return SlotView();
  return SlotView(image_ + at);
}

unsigned char const* BucketFile::read(std::int64_t number, Miss* miss) {
  if (!readRange(image_, locate(number), 0, TAMANHO_BUCKET, miss)) {
    return nullptr;
  }
  return image_;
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
    status_ = Status::Error(EINVAL, name_);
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
  status_ = Status::Error(EIO, name_);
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
      stream_size_ = static_cast<std::uint64_t>(size);
      return Status();
    }
    stream_.reset();
  }
  return Status::Error(lastError(), name);
}

bool BucketFile::readStream(unsigned char* dst, std::uint64_t offset,
                            std::size_t n) {
  // A failed read leaves the stream failed; clearing it first keeps one
  // failure from spoiling the reads after it.
  stream_->clear();
  errno = 0;
  stream_->seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  stream_->read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
  if (*stream_ && stream_->gcount() == static_cast<std::streamsize>(n)) {
    return true;
  }
  status_ = Status::Error(lastError(), name_);
  std::streamoff const size = streamLength();
  if (size >= 0 && static_cast<std::uint64_t>(size) < stream_size_) {
    stream_size_ = static_cast<std::uint64_t>(size);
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
  stream_size_ = 0;
  empty_ = false;
  status_ = Status();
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
