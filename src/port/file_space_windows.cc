// SPDX-License-Identifier: MIT
// Windows reserves no space ahead of a write here: the writes grow the file.
#include "port/file_space.h"

namespace acesso {

SpaceReservation reservationFor(std::FILE*, SpaceReservation) {
  return SpaceReservation::kNone;
}

void reserveSpace(std::FILE*, std::size_t, SpaceReservation) {}

}  // namespace acesso
