#include "output_buffer.h"

#include <cerrno>

OutputBuffer::OutputBuffer(std::FILE* stream, std::size_t size)
    : stream_(stream), size_(size), buffer_(new char[size]) {
  pos_ = buffer_.get();
  limit_ = pos_ + size_;
  // The stream's own buffer would copy every byte twice and split each block
  // into two system writes, the second a few KiB long, which leaves every
  // later block unaligned in the file.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
}

void OutputBuffer::append(char const* data, std::size_t n) {
  while (n > 0) {
    std::size_t room = static_cast<std::size_t>(limit_ - pos_);
    if (room == 0) {
      flush();
      room = size_;
    }
    std::size_t const take = n < room ? n : room;
    std::memcpy(pos_, data, take);
    pos_ += take;
    data += take;
    n -= take;
  }
}

bool OutputBuffer::flush() {
  std::size_t const n = static_cast<std::size_t>(pos_ - buffer_.get());
  pos_ = buffer_.get();
  // After a failure the text is dropped: the run already counts as failed,
  // and retrying a full or closed stream cannot succeed.
  if (error_ != 0) return false;
  errno = 0;
  if (std::fwrite(buffer_.get(), 1, n, stream_) != n ||
      std::fflush(stream_) != 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  return ok();
}
