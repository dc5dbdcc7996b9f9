// SPDX-License-Identifier: MIT
// Each read is one positional read of exactly the bytes asked for, with no
// buffer, which the next lookup elsewhere would throw away.
#include "datafile/stream_bucket_file.h"

#include <cerrno>
#include <utility>

namespace acesso {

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
  // Fewer bytes than asked for: the file has shrunk since it was located.
  fail(read.ok() ? EIO : read.code());
  std::uint64_t now = 0;
  if (file_->size(&now).ok()) shrinkTo(now);
  return false;
}

}  // namespace acesso
