// SPDX-License-Identifier: MIT
// fallocate where the system has it (Linux); elsewhere nothing is reserved.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "port/file_space.h"

namespace acesso {

SpaceReservation reservationFor(std::FILE* stream, SpaceReservation wanted) {
  struct stat info;
  if (stream == nullptr || ::fstat(fileno(stream), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return SpaceReservation::kNone;
  }
  return wanted;
}

void reserveSpace(std::FILE* stream, std::size_t n,
                  SpaceReservation reservation) {
#if defined(__linux__)
  if (reservation == SpaceReservation::kNone || n == 0) return;
  int const fd = fileno(stream);
  off_t const at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return;
  int const mode =
      reservation == SpaceReservation::kKeepSize ? FALLOC_FL_KEEP_SIZE : 0;
  // A file opened to append writes at its end, wherever its position is:
  // the reservation is then only early, never wrong.
  (void)::fallocate(fd, mode, at, static_cast<off_t>(n));
#else
  (void)stream;
  (void)n;
  (void)reservation;
#endif
}

}  // namespace acesso
