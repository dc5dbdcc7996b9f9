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
  errno = 0;
  file_ = std::fopen(path, "rb");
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
  errno = 0;
  std::size_t const n = std::fread(buffer_.get(), 1, size_, file_);
  end_ = buffer_.get() + n;
  if (n < size_) {
    if (std::ferror(file_)) {
      error_ = lastError();
    } else {
      eof_ = true;
    }
  }
  return n > 0;
}

void InputFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}
