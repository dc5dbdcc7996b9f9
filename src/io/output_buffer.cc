// SPDX-License-Identifier: MIT
#include "io/output_buffer.h"

#include <cstring>
#include <utility>

namespace acesso {

namespace {

// Turns off the stream's own buffer before the writer is made.
std::FILE* unbuffered(std::FILE* stream) {
  // The stream's own buffer would copy every byte twice and split each block
  // into two system writes, the second a few KiB long, which leaves every
  // later block unaligned in the file.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

}  // namespace

OutputBuffer::OutputBuffer(std::FILE* stream, std::size_t size,
                           std::string name)
    : buffer_(new char[size]),
      writer_(unbuffered(stream), std::move(name)),
      pos_(buffer_.get()),
      limit_(pos_ + size) {}

void OutputBuffer::append(char const* data, std::size_t n) {
  while (n > 0) {
    if (pos_ == limit_) flush();
    std::size_t const room = static_cast<std::size_t>(limit_ - pos_);
    std::size_t const take = n < room ? n : room;
    std::memcpy(pos_, data, take);
    pos_ += take;
    data += take;
    n -= take;
  }
}

Status const& OutputBuffer::writeThrough(char const* data, std::size_t n) {
  flush();
  return writer_.write(data, n);
}

Status const& OutputBuffer::flush() {
  char* const start = buffer_.get();
  std::size_t const n = static_cast<std::size_t>(pos_ - start);
  pos_ = start;
  return writer_.write(start, n);
}

}  // namespace acesso
