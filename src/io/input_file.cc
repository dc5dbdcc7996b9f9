#include "io/input_file.h"

#include <cerrno>

#include "port/last_error.h"

InputFile::InputFile(std::size_t buffer_size)
    : size_(buffer_size), buffer_(new char[buffer_size]) {
  pos_ = end_ = buffer_.get();
}

InputFile::~InputFile() { close(); }

bool InputFile::open(char const* path) {
  close();
  error_ = 0;
  eof_ = false;
  pos_ = end_ = buffer_.get();
  // An open that waits (a FIFO without a writer) and is interrupted by a
  // signal that the program survives is tried again.
  do {
    errno = 0;
    file_ = std::fopen(path, "rb");
  } while (file_ == nullptr && errno == EINTR);
  if (file_ == nullptr) {
    error_ = lastError();
    return false;
  }
  // The file's own stdio buffer would only copy every byte twice.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  refill();
  return !failed();
}

bool InputFile::refill() {
  pos_ = end_ = buffer_.get();
  if (file_ == nullptr || eof_ || failed()) return false;
  std::size_t n = 0;
  while (n < size_) {
    errno = 0;
    n += std::fread(buffer_.get() + n, 1, size_ - n, file_);
    if (n == size_) break;
    if (!std::ferror(file_)) {
      eof_ = true;
      break;
    }
    // A read that a signal interrupts is no read error: it goes on.
    if (errno != EINTR) {
      error_ = lastError();
      break;
    }
    std::clearerr(file_);
  }
  end_ = buffer_.get() + n;
  return n > 0;
}

void InputFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}
