// OutputBuffer: text gathered in a fixed buffer and written to a stdio stream
// in large blocks, with the first write error kept.
#ifndef ACESSO_OUTPUT_BUFFER_H_
#define ACESSO_OUTPUT_BUFFER_H_

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

class OutputBuffer {
 public:
  // Large writes cost the system less per byte; 1 MiB is where the
  // benchmark stops gaining.
  static constexpr std::size_t kDefaultSize = 1 << 20;

  // Turns off the stream's own buffering, so it must come before any other
  // use of the stream.
  explicit OutputBuffer(std::FILE* stream, std::size_t size = kDefaultSize);
  OutputBuffer(OutputBuffer const&) = delete;
  OutputBuffer& operator=(OutputBuffer const&) = delete;

  // Room for n bytes at the returned pointer, n <= the buffer's size; commit
  // then says how many were written there.
  char* reserve(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - pos_) < n) flush();
    return pos_;
  }
  void commit(char* to) { pos_ = to; }

  void append(char const* data, std::size_t n);
  void append(char c) {
    *reserve(1) = c;
    ++pos_;
  }

  // Writes out what is buffered and flushes the stream. False once any write
  // has failed; error() holds the errno value of the first failure.
  bool flush();

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

 private:
  std::FILE* const stream_;
  std::size_t const size_;
  std::unique_ptr<char[]> buffer_;
  char* pos_;
  char* limit_;
  int error_ = 0;
};

#endif  // ACESSO_OUTPUT_BUFFER_H_
