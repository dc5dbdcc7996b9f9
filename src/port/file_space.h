// SPDX-License-Identifier: MIT
// Disk space reserved for a write before it is made, where the system can
// do so. Built from file_space_posix.cc or file_space_windows.cc.
#ifndef ACESSO_PORT_FILE_SPACE_H_
#define ACESSO_PORT_FILE_SPACE_H_

#include <cstddef>
#include <cstdio>

#include "port/file_system.h"

namespace acesso {

// The reservation that suits stream: kNone unless it is a regular file,
// which then gets wanted.
SpaceReservation reservationFor(std::FILE* stream, SpaceReservation wanted);

// Reserves room for the next n bytes written at stream's position, as
// reservation says (fallocate on Linux; nothing elsewhere). The filesystem
// then prepares the blocks in one call instead of one page at a time. A
// failure changes nothing: the write that follows tells the real outcome.
void reserveSpace(std::FILE* stream, std::size_t n,
                  SpaceReservation reservation);

}  // namespace acesso

#endif  // ACESSO_PORT_FILE_SPACE_H_
