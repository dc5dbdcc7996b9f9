// SPDX-License-Identifier: MIT
#include "io/output_buffer.h"

#include <cstring>
#include <utility>

namespace acesso {

// Gathers text between buffer_ and limit_, with pos_ at the next free byte, and passes it to
// writer_ when space runs out or a caller flushes.
OutputBuffer::OutputBuffer(WritableFile& file, std::size_t size,
                           std::string name)
    : buffer_(new char[size]),
      writer_(&file, std::move(name)),
      pos_(buffer_.get()),
      limit_(pos_ + size) {}

void OutputBuffer::append(char const* data, std::size_t n) {
  while (n > 0) {
    if (pos_ == limit_) flush();
    std::size_t const room = static_cast<std::size_t>(limit_ - pos_);
    // With 8 bytes of buffer, 6 of them held, appending 5 copies 2, flushes 8, then copies 3.
    std::size_t const take = n < room ? n : room;
    std::memcpy(pos_, data, take);
    pos_ += take;
    data += take;
    n -= take;
  }
}

Status const& OutputBuffer::writeThrough(char const* data, std::size_t n) {
  // Earlier buffered text must reach the file before data does.
  flush();
  return writer_.write(data, n);
}

Status const& OutputBuffer::flush() {
  char* const start = buffer_.get();
  std::size_t const n = static_cast<std::size_t>(pos_ - start);
  // n is taken before this reset, which empties the buffer whether or not the write succeeds.
  pos_ = start;
  return writer_.write(start, n);
}

}  // namespace acesso
