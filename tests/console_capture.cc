// SPDX-License-Identifier: MIT
#include "console_capture.h"

#include <stdexcept>

#include "app/command_line.h"
#include "test_files.h"

namespace acesso {

namespace {

// Throws instead of asserting, since it runs in the constructor's initializers and must return a
// usable file.
std::FILE* temporary() {
  std::FILE* file = temporaryFile();
  if (file == nullptr) throw std::runtime_error("no temporary file");
  return file;
}

// Reads from the current position on. c is an int so that a byte 0xff is not taken for EOF.
std::string rest(std::FILE* file) {
  std::string text;
  int c;
  while ((c = std::getc(file)) != EOF) text += static_cast<char>(c);
  return text;
}

// Leaves the position at the end, so that later output is appended and the text can be read again.
std::string whole(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text = rest(file);
  std::fseek(file, 0, SEEK_END);
  return text;
}

}  // namespace

ConsoleCapture::ConsoleCapture(std::string const& input)
    : out_file_(temporary()),
      err_file_(temporary()),
      in_file_(temporary()),
      out_(out_file_),
      err_(err_file_, "standard error"),
      in_(in_file_),
      buffer_(out_),
      console_(kProgramName, buffer_, err_, in_) {
  std::fwrite(input.data(), 1, input.size(), in_file_);
  std::rewind(in_file_);
}

ConsoleCapture::~ConsoleCapture() {
  std::fclose(out_file_);
  std::fclose(err_file_);
  std::fclose(in_file_);
}

// Without the flush, text still held in buffer_ would be missing.
std::string ConsoleCapture::out() {
  buffer_.flush();
  return whole(out_file_);
}

std::string ConsoleCapture::err() { return whole(err_file_); }

// Consumes what it returns: a second call gives an empty string.
std::string ConsoleCapture::unread() { return rest(in_file_); }

}  // namespace acesso
