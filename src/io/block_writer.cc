// SPDX-License-Identifier: MIT
#include "io/block_writer.h"

#include <cerrno>
#include <utility>

#include "port/console_platform.h"
#include "port/last_error.h"

namespace acesso {

BlockWriter::BlockWriter(std::FILE* stream, std::string name)
    : stream_(stream), name_(std::move(name)) {}

int BlockWriter::writeBytes(char const* data, std::size_t n) {
  acesso::reserveSpace(stream_, n, reservation_);
  std::size_t done = 0;
  for (;;) {
    errno = 0;
    done += std::fwrite(data + done, 1, n - done, stream_);
    if (done == n) break;
    int const error = lastError();
    // A stream set not to wait (O_NONBLOCK) that is full is waited on, and
    // a write that a signal interrupts goes on: neither is a failure.
    bool const full = error == EAGAIN || error == EWOULDBLOCK;
    if (!(error == EINTR || (full && waitUntilWritable(stream_)))) {
      return error;
    }
    std::clearerr(stream_);
  }
  errno = 0;
  if (std::fflush(stream_) != 0) return lastError();
  return 0;
}

Status const& BlockWriter::write(char const* data, std::size_t n) {
  if (status_.ok() && n > 0) {
    if (int const error = writeBytes(data, n); error != 0) {
      status_ = Status::Error(error, name_);
    }
  }
  return status_;
}

}  // namespace acesso
