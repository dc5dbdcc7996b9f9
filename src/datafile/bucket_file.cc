// SPDX-License-Identifier: MIT
#include "datafile/bucket_file.h"

#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "i18n/translate.h"
#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

namespace {

// The BucketFile whose bytes are read through a read-only mapping of the
// whole file, each copy and each group of reads guarded against the file
// shrinking under the mapping.
class MappedBucketFile final : public BucketFile {
 public:
  // Reads through mapping; name is the file's name in a failed read's
  // status.
  MappedBucketFile(std::string name, std::unique_ptr<FileMapping> mapping);

  bool mapped() const override { return true; }
  bool guarded(void (*fn)(void*), void* context) override {
    return mapping_->guarded(fn, context);
  }

 private:
  bool copy(unsigned char* dst, std::uint64_t offset, std::size_t n) override;

  std::unique_ptr<FileMapping> const mapping_;
};

MappedBucketFile::MappedBucketFile(std::string name,
                                   std::unique_ptr<FileMapping> mapping)
    : BucketFile(std::move(name)), mapping_(std::move(mapping)) {
  setSize(mapping_->size());
  in_place_ = mapping_->bytes();
  hinted_ = mapping_.get();
}

bool MappedBucketFile::copy(unsigned char* dst, std::uint64_t offset,
                            std::size_t n) {
  bool const copied = mapping_->read(dst, offset, n);
  // A fault means that the file has shrunk. So may a zero last byte: the
  // rest of the page where a shrunk file now ends stays mapped, and the
  // system supplies zeros there, so a range that runs past the new end ends
  // in zeros. Either way the size is taken afresh, and a zero at the end is
  // believed only where the file still reaches.
  if (copied && dst[n - 1] != 0) return true;
  bool const reaches = mapping_->stillReaches(offset + n);
  shrinkTo(mapping_->size());
  if (reaches && copied) return true;
  // A fault where the file still reaches is the system failing to read
  // the page; one past where it now ends is the file shrinking, no error.
  if (reaches) fail(EIO);
  return false;
}

// The BucketFile whose bytes are read by position, one read of exactly the
// bytes asked for, with no buffer, which the next lookup elsewhere would
// throw away; used where no mapping of the file is made.
class StreamBucketFile final : public BucketFile {
 public:
  // Reads file by position, or nothing when it is a FIFO or a socket,
  // which gives no bytes by position and reads as an empty file; file's
  // name() is its name in a failed read's status.
  explicit StreamBucketFile(std::unique_ptr<ReadableFile> file);

  // Takes the file's size; the system's reason when it cannot.
  Status takeSize();

  bool mapped() const override { return false; }
  bool guarded(void (*)(void*), void*) override { return false; }

 private:
  bool copy(unsigned char* dst, std::uint64_t offset, std::size_t n) override;

  std::unique_ptr<ReadableFile> const file_;
  bool const by_position_;
  // One read at a time: the file's positional reads are not all safe to
  // make at once (on Windows a read at an offset is a seek and a read).
  std::mutex lock_;
};

StreamBucketFile::StreamBucketFile(std::unique_ptr<ReadableFile> file)
    : BucketFile(file->name()),
      file_(std::move(file)),
      by_position_(file_->kind() != FileKind::kFifo &&
                   file_->kind() != FileKind::kSocket) {}

Status StreamBucketFile::takeSize() {
  if (!by_position_) return Status();
  std::uint64_t size = 0;
  Status const taken = file_->size(&size);
  if (taken.ok()) setSize(size);
  return taken;
}

bool StreamBucketFile::copy(unsigned char* dst, std::uint64_t offset,
                            std::size_t n) {
  std::lock_guard<std::mutex> hold(lock_);
  std::size_t got = 0;
  Status const read = file_->readAt(offset, dst, n, &got);
  if (read.ok() && got == n) return true;
  if (!read.ok()) {
    fail(read.code());
    return false;
  }
  // Fewer bytes than asked for: the file has shrunk since it was located,
  // which the size taken afresh tells.
  std::uint64_t now = 0;
  Status const sized = file_->size(&now);
  if (!sized.ok()) {
    fail(sized.code());
  } else {
    shrinkTo(now);
  }
  return false;
}

}  // namespace

Status BucketFile::status() const {
  int const code = status_code_.load(std::memory_order_acquire);
  if (code == 0) return Status();
  return Status::Error(code, name_);
}

void BucketFile::fail(int code) {
  int none = 0;
  status_code_.compare_exchange_strong(none, code, std::memory_order_acq_rel);
}

void BucketFile::shrinkTo(std::uint64_t now) {
  std::uint64_t seen = size_.load(std::memory_order_relaxed);
  while (now < seen &&
         !size_.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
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
  std::uint64_t const offset = where.start + at;
  std::uint64_t const size = this->size();
  // Past the size that a read elsewhere has found since the bucket was
  // located, no read is made: the file has shrunk.
  bool const within = offset <= size && n <= size - offset;
  if (within && copy(dst, offset, n)) return true;
  // A failed read takes the file's size afresh: a file that has shrunk
  // since it was located names the miss as a run started now would, and
  // only a read that fails where the file still reaches is a read error.
  Miss const now = missAt(where.start);
  if (now != Miss::kNone) {
    *miss = now;
    return false;
  }
  // The system's reason, kept by copy(); EIO where it gave none, as when
  // a short read finds the file as long as before.
  fail(EIO);
  *miss = Miss::kReadError;
  return false;
}

Status openBucketFile(char const* path, std::unique_ptr<BucketFile>* file,
                      FileSystem& file_system) {
  file->reset();
  std::unique_ptr<ReadableFile> opened;
  Status const open = file_system.openToRead(path, path, &opened);
  if (!open.ok()) return open;
  return openBucketFile(std::move(opened), file, file_system);
}

Status openBucketFile(std::unique_ptr<ReadableFile> opened,
                      std::unique_ptr<BucketFile>* file,
                      FileSystem& file_system) {
  file->reset();
  if (opened->kind() == FileKind::kDirectory) {
    return Status::Error(EISDIR, opened->name());
  }
  std::unique_ptr<FileMapping> mapping;
  Status const mapped = file_system.map(*opened, &mapping);
  if (!mapped.ok()) return mapped;
  if (mapping != nullptr) {
    *file =
        std::make_unique<MappedBucketFile>(opened->name(), std::move(mapping));
    return Status();
  }
  auto stream = std::make_unique<StreamBucketFile>(std::move(opened));
  Status const sized = stream->takeSize();
  if (sized.ok()) *file = std::move(stream);
  return sized;
}

char const* describeMiss(BucketFile::Miss miss) {
  // Translated once, at the first miss: a listing may have many.
  static char const* const kBelowOne = tr("bucket numbers start at 1");
  static char const* const kPastEnd =
      tr("the data file ends before this bucket");
  static char const* const kCutShort =
      tr("the data file ends inside this bucket");
  static char const* const kReadError =
      tr("the data file could not be read here");
  switch (miss) {
    case BucketFile::Miss::kNone:
      return "found";
    case BucketFile::Miss::kBelowOne:
      return kBelowOne;
    case BucketFile::Miss::kPastEnd:
      return kPastEnd;
    case BucketFile::Miss::kCutShort:
      return kCutShort;
    case BucketFile::Miss::kReadError:
      return kReadError;
  }
  return "unknown";
}

}  // namespace acesso
