// SPDX-License-Identifier: MIT
#include "datafile/mapped_bucket_file.h"

#include <cassert>
#include <cerrno>

namespace acesso {

Status MappedBucketFile::open(char const* path) {
  Status const opened = mapping_.open(path);
  takeMapping();
  return opened;
}

Status MappedBucketFile::openDescriptor(int descriptor, char const* name) {
  Status const opened = mapping_.openDescriptor(descriptor, name);
  takeMapping();
  return opened;
}

void MappedBucketFile::takeMapping() {
  setSize(mapping_.mapped() ? mapping_.size() : 0);
  in_place_ = mapping_.mapped() ? mapping_.bytes() : nullptr;
}

void MappedBucketFile::willRead(Location const& where, int index) {
  assert(index >= 0 && index < SLOTS_POR_BUCKET);
  if (where.miss != Miss::kNone) return;
  mapping_.willRead(where.start + offsetSlot(index), kSlotSize);
}

bool MappedBucketFile::copy(unsigned char* dst, std::uint64_t offset,
                            std::size_t n) {
  bool const copied = mapping_.read(dst, offset, n);
  if (copied && !allZero(dst, n)) return true;
  // A fault means that the file has shrunk. So may bytes that are all zero,
  // which a stored slot never is: the rest of the page where a shrunk file
  // now ends stays mapped, and the system supplies zeros there. Either way
  // the size is taken afresh, and zeros are believed only where the file
  // still reaches.
  bool const reaches = mapping_.stillReaches(offset + n);
  shrinkTo(mapping_.size());
  if (reaches && copied) return true;
  fail(EIO);
  return false;
}

}  // namespace acesso
