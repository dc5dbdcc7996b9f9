// SPDX-License-Identifier: MIT
// Opening a file to read on Windows, where no file name leads to a FIFO: a
// plain open never waits, and every file is read as it comes.
#include <cerrno>

#include "port/input_open.h"

namespace acesso {

std::FILE* openToRead(char const* path) {
  std::FILE* stream;
  do {
    errno = 0;
    stream = std::fopen(path, "rb");
  } while (stream == nullptr && errno == EINTR);
  return stream;
}

bool readsNeverWait(std::FILE*) { return true; }

void waitForWriter(std::FILE*) {}

}  // namespace acesso
