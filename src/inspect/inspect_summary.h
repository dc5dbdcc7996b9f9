// SPDX-License-Identifier: MIT
// The counts that acesso-inspect gives after the slots of a data file:
// buckets, slots in each state, faults, ignored bytes, the tail.
#ifndef ACESSO_INSPECT_INSPECT_SUMMARY_H_
#define ACESSO_INSPECT_INSPECT_SUMMARY_H_

#include <cstddef>
#include <cstdint>

#include "format/bucket_check.h"

namespace acesso {

struct InspectSummary {
  std::uint64_t buckets = 0;
  std::uint64_t empty = 0;
  std::uint64_t occupied = 0;
  std::uint64_t released = 0;
  std::uint64_t other_state = 0;
  std::uint64_t slots_with_faults = 0;
  std::uint64_t faults[kFaultKinds] = {};  // slots with fault bit k
  std::uint64_t slots_with_ignored = 0;
  std::uint64_t ignored[kIgnoredKinds] = {};  // slots with ignored bit k
  std::size_t tail = 0;  // bytes past the last whole bucket

  // Counts one slot.
  void add(SlotReport const& slot);
};

}  // namespace acesso

#endif  // ACESSO_INSPECT_INSPECT_SUMMARY_H_
