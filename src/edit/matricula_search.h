// SPDX-License-Identifier: MIT
// findMatriculas: every occupied slot of a locked data file that holds one
// of some registration numbers, the file read in ranges of buckets on
// several threads at once, the slots found given in file order.
#ifndef ACESSO_EDIT_MATRICULA_SEARCH_H_
#define ACESSO_EDIT_MATRICULA_SEARCH_H_

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "format/bucket_format.h"
#include "port/file_update.h"
#include "util/status.h"

namespace acesso {

// One slot found: its address and its bytes.
struct FoundSlot {
  std::int64_t bucket = 0;
  int index = 0;  // 0 to SLOTS_POR_BUCKET - 1
  unsigned char bytes[kSlotSize] = {};

  SlotView view() const { return SlotView(bytes); }
};

// Below this many buckets a range is not worth a thread of its own.
constexpr std::uint64_t kLeastBucketsPerThread = 65536;

// Sets *found to every occupied slot among the whole buckets of file's
// first size bytes whose matricula is one of wanted, in file order. The
// buckets are read on up to threads threads (at least 1), each a range of
// at least least_per_thread buckets; a read error is the first range's
// that failed.
Status findMatriculas(LockedFile& file, std::uint64_t size,
                      std::set<std::string, std::less<>> const& wanted,
                      int threads, std::vector<FoundSlot>* found,
                      std::uint64_t least_per_thread = kLeastBucketsPerThread);

}  // namespace acesso

#endif  // ACESSO_EDIT_MATRICULA_SEARCH_H_
