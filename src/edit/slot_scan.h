// SPDX-License-Identifier: MIT
// SlotScan: the buckets of a locked data file (or a range of them) read
// front to back, many whole images a read, each handed on with its number.
#ifndef ACESSO_EDIT_SLOT_SCAN_H_
#define ACESSO_EDIT_SLOT_SCAN_H_

#include <cstdint>
#include <vector>

#include "format/bucket_format.h"
#include "port/file_update.h"
#include "util/status.h"

namespace acesso {

class SlotScan {
 public:
  // About 1 MiB of images a read.
  static constexpr std::size_t kBucketsPerRead = 4096;

  // Scans the whole buckets of file's first size bytes.
  SlotScan(LockedFile& file, std::uint64_t size);
  // Scans count buckets from bucket index first (0 for bucket 1).
  SlotScan(LockedFile& file, std::uint64_t first, std::uint64_t count);

  // The next image, valid until the next call, its number (from 1) set in
  // *number; null at the end or on a read error (status() tells which).
  unsigned char const* next(std::int64_t* number);

  Status const& status() const { return status_; }

 private:
  LockedFile& file_;
  std::uint64_t const end_;  // the index past the last bucket scanned
  std::uint64_t read_;       // the index past the buckets read so far
  std::vector<unsigned char> buffer_;
  std::size_t held_ = 0;  // images in the buffer
  std::size_t at_ = 0;    // the next one's index there
  Status status_;
};

}  // namespace acesso

#endif  // ACESSO_EDIT_SLOT_SCAN_H_
