// SPDX-License-Identifier: MIT
// BucketScan: a data file read front to back one whole bucket image at a
// time, through a fixed buffer, with the bytes past the last whole image
// counted.
#ifndef ACESSO_DATAFILE_BUCKET_SCAN_H_
#define ACESSO_DATAFILE_BUCKET_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/bucket_format.h"
#include "io/input_file.h"
#include "util/status.h"

namespace acesso {

class FileSystem;

class BucketScan {
 public:
  // About 64 KiB: the input's own block size, rounded down to whole images.
  static constexpr std::size_t kDefaultBucketsPerBlock =
      InputFile::kDefaultBufferSize / TAMANHO_BUCKET;

  explicit BucketScan(std::size_t buckets_per_block = kDefaultBucketsPerBlock);
  // As above, the file opened through file_system, which must outlive the
  // scan.
  BucketScan(std::size_t buckets_per_block, FileSystem& file_system);
  BucketScan(BucketScan const&) = delete;
  BucketScan& operator=(BucketScan const&) = delete;

  // Opens path for binary reading.
  Status open(char const* path);

  // The next whole image, valid until the next call, or null at the end of
  // the file or on a read error (status() tells which).
  unsigned char const* next();

  // After next() has returned null with status() ok: how many bytes follow
  // the last whole image, 0 to TAMANHO_BUCKET - 1.
  std::size_t tail() const { return tail_; }

  // The failure of the open or of a read that ended the scan; ok() when
  // none has.
  Status const& status() const { return input_.status(); }

 private:
  InputFile input_;
  // An image whose bytes the system handed over in more than one read.
  unsigned char gathered_[TAMANHO_BUCKET];
  std::size_t tail_ = 0;
};

}  // namespace acesso

#endif  // ACESSO_DATAFILE_BUCKET_SCAN_H_
