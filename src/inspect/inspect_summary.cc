// SPDX-License-Identifier: MIT
#include "inspect/inspect_summary.h"

#include "format/bucket.h"

namespace acesso {

// Tallies one slot per call: one state count goes up, then one count for each known fault or
// ignored bit set, so these can add up to more than their slots_with totals.
void InspectSummary::add(SlotReport const& slot) {
  switch (slot.status) {
    case SLOT_VAZIO:
      ++empty;
      break;
    case SLOT_OCUPADO:
      ++occupied;
      break;
    case SLOT_LIBERADO:
      ++released;
      break;
    default:
      ++other_state;
      break;
  }
  if (slot.faults != 0) ++slots_with_faults;
  for (int k = 0; k < kFaultKinds; ++k) {
    if (slot.faults & (1u << k)) ++faults[k];
  }
  if (slot.ignored != 0) ++slots_with_ignored;
  for (int k = 0; k < kIgnoredKinds; ++k) {
    if (slot.ignored & (1u << k)) ++ignored[k];
  }
}

}  // namespace acesso
