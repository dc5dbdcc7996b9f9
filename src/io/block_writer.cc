// SPDX-License-Identifier: MIT
#include "io/block_writer.h"

#include <utility>

namespace acesso {

BlockWriter::BlockWriter(WritableFile* file, std::string name)
    : file_(file), name_(std::move(name)) {}

int BlockWriter::writeBytes(char const* data, std::size_t n) {
  // A reservation that fails changes nothing: the write tells.
  (void)file_->reserve(n, reservation_);
  Status const written = file_->write(data, n);
  return written.ok() ? 0 : written.code();
}

Status const& BlockWriter::write(char const* data, std::size_t n) {
  if (status_.ok() && n > 0) {
    if (int const error = writeBytes(data, n); error != 0) {
      status_ = failure(error);
    }
  }
  return status_;
}

}  // namespace acesso
