// SPDX-License-Identifier: MIT
#include "datafile/bucket_file.h"

#include <cassert>
#include <cerrno>
#include <utility>

#include "datafile/mapped_bucket_file.h"
#include "datafile/stream_bucket_file.h"

namespace acesso {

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
  if (offset > size || n > size - offset) {
    fail(EINVAL);
  } else if (copy(dst, offset, n)) {
    return true;
  }
  // A failed read takes the file's size afresh: a file that has shrunk
  // since it was located names the miss as a run started now would.
  Miss const now = missAt(where.start);
  *miss = now != Miss::kNone ? now : Miss::kReadError;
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
