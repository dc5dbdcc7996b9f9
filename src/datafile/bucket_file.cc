// SPDX-License-Identifier: MIT
// Without a mapping, a read is one positioned read of exactly the bytes
// asked for.
#include "datafile/bucket_file.h"

#include <cassert>
#include <cerrno>
#include <utility>

namespace acesso {

Status BucketFile::open(char const* path) {
  close();
  // Without waiting for a FIFO's writer: it reads as an empty file.
  std::unique_ptr<ReadableFile> file;
  Status const opened = file_system_.openToRead(path, path, &file);
  if (!opened.ok()) return opened;
  return open(std::move(file));
}

Status BucketFile::open(std::unique_ptr<ReadableFile> file) {
  close();
  name_ = file->name();
  file_ = std::move(file);
  Status const mapping = file_system_.map(*file_, &mapping_);
  if (!mapping.ok()) {
    close();
    return mapping;
  }
  if (mapping_ != nullptr) return mapping;
  // A FIFO or a socket gives no bucket by position: it reads as empty, and
  // the listing never waits on it.
  FileKind const kind = file_->kind();
  if (kind == FileKind::kFifo || kind == FileKind::kSocket) {
    empty_ = true;
    return Status();
  }
  std::uint64_t size = 0;
  if (Status const sized = file_->size(&size); !sized.ok()) {
    close();
    return sized;
  }
  stream_size_.store(size, std::memory_order_relaxed);
  return Status();
}

void BucketFile::willRead(Location const& where, int index) {
  assert(index >= 0 && index < SLOTS_POR_BUCKET);
  if (where.miss != Miss::kNone || mapping_ == nullptr) return;
  mapping_->willRead(where.start + offsetSlot(index), kSlotSize);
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
  if (mapping_ == nullptr) return readStream(dst, offset, n);
  bool const copied = mapping_->read(dst, offset, n);
  if (copied && !allZero(dst, n)) return true;
  // A fault means that the file has shrunk. So may bytes that are all zero,
  // which a stored slot never is: the rest of the page where a shrunk file
  // now ends stays mapped, and the system supplies zeros there. Either way
  // the size is taken afresh, and zeros are believed only where the file
  // still reaches.
  if (mapping_->stillReaches(offset + n) && copied) return true;
  fail(EIO);
  return false;
}

bool BucketFile::readStream(unsigned char* dst, std::uint64_t offset,
                            std::size_t n) {
  std::lock_guard<std::mutex> hold(stream_lock_);
  std::size_t got = 0;
  Status const read = file_->readAt(offset, dst, n, &got);
  if (read.ok() && got == n) return true;
  fail(read.ok() ? EIO : read.code());
  // Only this read, under the lock, makes the size smaller.
  std::uint64_t size = 0;
  if (file_->size(&size).ok() && size < this->size()) {
    stream_size_.store(size, std::memory_order_relaxed);
  }
  return false;
}

void BucketFile::close() {
  mapping_.reset();
  file_.reset();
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
