// POSIX: the same device and inode number, which is what one terminal, one
// file and one pipe have on every descriptor open on them, and what every
// name of one file leads to.
#include <sys/stat.h>

#include "port/stream_destination.h"

namespace acesso {

bool sameDestination(std::FILE* a, std::FILE* b) {
  struct stat first;
  struct stat second;
  if (::fstat(fileno(a), &first) != 0 || ::fstat(fileno(b), &second) != 0) {
    return true;
  }
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool streamIsFile(std::FILE* stream, char const* path) {
  struct stat open_file;
  struct stat named;
  if (::fstat(fileno(stream), &open_file) != 0 || !S_ISREG(open_file.st_mode)) {
    return false;
  }
  if (::stat(path, &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace acesso
