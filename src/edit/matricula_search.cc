// SPDX-License-Identifier: MIT
#include "edit/matricula_search.h"

#include <cstring>
#include <string_view>
#include <thread>

#include "edit/slot_scan.h"

namespace acesso {

namespace {

// Splits a file's whole buckets into consecutive ranges and searches them at once, the calling
// thread taking the first range and helper threads the others. Each thread scans with its own
// SlotScan and writes only to its own Range, so the results need no lock. Once the helpers are
// joined, the ranges are appended in order, which gives file order without a sort.
struct Range {
  std::uint64_t first = 0;  // bucket index, from 0
  std::uint64_t count = 0;
  std::vector<FoundSlot> found;
  Status status;
};

void searchRange(LockedFile& file,
                 std::set<std::string, std::less<>> const& wanted,
                 Range* range) {
  SlotScan scan(file, range->first, range->count);
  std::int64_t number = 0;
  while (unsigned char const* image = scan.next(&number)) {
    for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
      SlotView const slot = SlotView::inImage(image, i);
      if (slot.status() != SLOT_OCUPADO) continue;
      StoredField const matricula = slot.matricula();
      if (wanted.count(std::string_view(matricula.bytes, matricula.length)) ==
          0) {
        continue;
      }
      FoundSlot& one = range->found.emplace_back();
      one.bucket = number;
      one.index = i;
      // Copied, since image is valid only until the next call of scan.next.
      std::memcpy(one.bytes, slot.bytes(), kSlotSize);
    }
  }
  range->status = scan.status();
}

}  // namespace

Status findMatriculas(LockedFile& file, std::uint64_t size,
                      std::set<std::string, std::less<>> const& wanted,
                      int threads, std::vector<FoundSlot>* found,
                      std::uint64_t least_per_thread) {
  found->clear();
  std::uint64_t const buckets = size / TAMANHO_BUCKET;
  // Lowered until the ranges are big enough: 200000 buckets, 8 threads and a least of 65536 give 3
  // parts, as 200000 / 4 is only 50000.
  std::uint64_t parts = threads > 1 ? static_cast<std::uint64_t>(threads) : 1;
  while (parts > 1 && buckets / parts < least_per_thread) --parts;
  std::vector<Range> ranges(static_cast<std::size_t>(parts));
  for (std::uint64_t k = 0; k < parts; ++k) {
    // Neighbours round the same boundary, so no bucket is skipped or read twice: 10 buckets in 3
    // parts start at 0, 3 and 6 and count 3, 3 and 4.
    ranges[k].first = buckets * k / parts;
    ranges[k].count = buckets * (k + 1) / parts - ranges[k].first;
  }
  std::vector<std::thread> helpers;
  for (std::size_t k = 1; k < ranges.size(); ++k) {
    helpers.emplace_back(searchRange, std::ref(file), std::cref(wanted),
                         &ranges[k]);
  }
  searchRange(file, wanted, &ranges[0]);
  for (std::thread& helper : helpers) helper.join();
  for (Range& range : ranges) {
    if (!range.status.ok()) return range.status;
    found->insert(found->end(), range.found.begin(), range.found.end());
  }
  return Status();
}

}  // namespace acesso
