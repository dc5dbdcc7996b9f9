// SPDX-License-Identifier: MIT
#include "datafile/mapped_bucket_file.h"

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace acesso {

MappedBucketFile::MappedBucketFile(std::string name,
                                   std::unique_ptr<FileMapping> mapping)
    : BucketFile(std::move(name)), mapping_(std::move(mapping)) {
  setSize(mapping_->size());
  in_place_ = mapping_->bytes();
}

void MappedBucketFile::willRead(Location const& where, int index) {
  assert(index >= 0 && index < SLOTS_POR_BUCKET);
  if (where.miss != Miss::kNone) return;
#if defined(__GNUC__)
  // The hint is made here, in the lookup's own loop, rather than through
  // the mapping: it costs a few instructions, where a call costs more.
  unsigned char const* const first =
      in_place_ + where.start + offsetSlot(index);
  // One hint for every 64-byte cache line that the slot touches.
  std::uintptr_t const line = reinterpret_cast<std::uintptr_t>(first) & 63u;
  for (std::size_t k = 0; k < kSlotSize + line; k += 64) {
    __builtin_prefetch(first - line + k);
  }
#else
  mapping_->willRead(where.start + offsetSlot(index), kSlotSize);
#endif
}

bool MappedBucketFile::copy(unsigned char* dst, std::uint64_t offset,
                            std::size_t n) {
  bool const copied = mapping_->read(dst, offset, n);
  if (copied && !allZero(dst, n)) return true;
  // A fault means that the file has shrunk. So may bytes that are all zero,
  // which a stored slot never is: the rest of the page where a shrunk file
  // now ends stays mapped, and the system supplies zeros there. Either way
  // the size is taken afresh, and zeros are believed only where the file
  // still reaches.
  bool const reaches = mapping_->stillReaches(offset + n);
  shrinkTo(mapping_->size());
  if (reaches && copied) return true;
  fail(EIO);
  return false;
}

}  // namespace acesso
