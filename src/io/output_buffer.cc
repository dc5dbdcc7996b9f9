// SPDX-License-Identifier: MIT
#include "io/output_buffer.h"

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
    : writer_(unbuffered(stream), size, std::move(name)) {
  restart();
}

void OutputBuffer::append(char const* data, std::size_t n) {
  while (n > 0) {
    if (pos_ == limit_) spill();
    std::size_t const room = static_cast<std::size_t>(limit_ - pos_);
    std::size_t const take = n < room ? n : room;
    std::memcpy(pos_, data, take);
    pos_ += take;
    data += take;
    n -= take;
  }
}

void OutputBuffer::spill() {
  // After a failure the text is dropped: the run already counts as failed,
  // and retrying a full or closed stream cannot succeed.
  writer_.submit(static_cast<std::size_t>(pos_ - writer_.block()));
  restart();
}

void OutputBuffer::restart() {
  pos_ = writer_.block();
  limit_ = pos_ + writer_.blockSize();
}

Status const& OutputBuffer::writeThrough(char const* data, std::size_t n) {
  flush();
  return writer_.writeDirect(data, n);
}

Status const& OutputBuffer::flush() {
  Status const& written =
      writer_.finish(static_cast<std::size_t>(pos_ - writer_.block()));
  restart();
  return written;
}

}  // namespace acesso
