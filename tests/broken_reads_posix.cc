#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "broken_reads.h"

int nextDescriptor() {
  int const fd = open("/dev/null", O_RDONLY);
  if (fd >= 0) close(fd);
  return fd;
}

bool breakReads(int fd, std::filesystem::path const& path) {
  struct stat held;
  struct stat named;
  if (fd < 0 || fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0) {
    return false;
  }
  if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return false;
  int const write_only = open("/dev/null", O_WRONLY);
  if (write_only < 0) return false;
  bool const replaced = dup2(write_only, fd) == fd;
  close(write_only);
  return replaced;
}
