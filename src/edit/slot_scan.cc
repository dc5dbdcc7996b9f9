// SPDX-License-Identifier: MIT
#include "edit/slot_scan.h"

#include <cerrno>

namespace acesso {

// Hands out bucket images one at a time from a buffer, refilled with up to kBucketsPerRead of them
// whenever it is used up. A failed or short read stays in status_, and each later call then
// returns null without reading again.
SlotScan::SlotScan(LockedFile& file, std::uint64_t size)
    : SlotScan(file, 0, size / TAMANHO_BUCKET) {}

SlotScan::SlotScan(LockedFile& file, std::uint64_t first, std::uint64_t count)
    : file_(file), end_(first + count), read_(first) {}

unsigned char const* SlotScan::next(std::int64_t* number) {
  if (!status_.ok()) return nullptr;
  if (at_ == held_) {
    std::uint64_t const left = end_ - read_;
    if (left == 0) return nullptr;
    held_ = left < kBucketsPerRead ? static_cast<std::size_t>(left)
                                   : kBucketsPerRead;
    buffer_.resize(held_ * TAMANHO_BUCKET);
    std::size_t got = 0;
    status_ = file_.readAt(read_ * TAMANHO_BUCKET, buffer_.data(),
                           buffer_.size(), &got);
    // The file is locked: it cannot shrink under the scan but by a fault.
    if (status_.ok() && got != buffer_.size()) {
      status_ = Status::Error(EIO, file_.name());
    }
    if (!status_.ok()) return nullptr;
    // With 5000 buckets from index 0, the second read holds 904 and moves read_ to 5000; its first
    // image gets number 5000 - 904 + 0 + 1 = 4097.
    read_ += held_;
    at_ = 0;
  }
  *number = static_cast<std::int64_t>(read_ - held_ + at_ + 1);
  return buffer_.data() + (at_++) * TAMANHO_BUCKET;
}

}  // namespace acesso
