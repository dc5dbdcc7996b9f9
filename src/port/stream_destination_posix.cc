// POSIX: the same device and inode number, which is what one terminal, one
// file and one pipe have on every descriptor open on them.
#include <sys/stat.h>

#include "port/stream_destination.h"

bool sameDestination(std::FILE* a, std::FILE* b) {
  struct stat first;
  struct stat second;
  if (::fstat(fileno(a), &first) != 0 || ::fstat(fileno(b), &second) != 0) {
    return true;
  }
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
