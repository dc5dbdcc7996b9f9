// StreamFile: a file read at any position through a standard stream, one
// seek and one read of exactly the bytes asked for.
#ifndef ACESSO_IO_STREAM_FILE_H_
#define ACESSO_IO_STREAM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

namespace acesso {

class StreamFile {
 public:
  StreamFile() = default;
  StreamFile(StreamFile const&) = delete;
  StreamFile& operator=(StreamFile const&) = delete;

  // Opens path for binary reading and takes its size. On failure error()
  // holds the errno value.
  bool open(char const* path);
  int error() const { return error_; }

  // The file's size as last seen: when it was opened, or smaller after a
  // read that failed because the file had shrunk.
  std::uint64_t size() const { return size_; }

  // Reads the n bytes at offset, where offset + n <= size(), into dst.
  // False when the system fails to read them all: size() has then been
  // taken afresh, and error() holds the reason.
  bool read(unsigned char* dst, std::uint64_t offset, std::size_t n);

  void close() { file_.reset(); }

 private:
  // The stream's length now, or -1.
  std::streamoff length();

  std::unique_ptr<std::ifstream> file_;
  std::uint64_t size_ = 0;
  int error_ = 0;
};

}  // namespace acesso

#endif  // ACESSO_IO_STREAM_FILE_H_
