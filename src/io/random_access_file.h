// RandomAccessFile: a file opened for reading byte ranges at any position,
// through a read-only mapping where one can be made, and a seek and read of
// a standard stream otherwise.
#ifndef ACESSO_IO_RANDOM_ACCESS_FILE_H_
#define ACESSO_IO_RANDOM_ACCESS_FILE_H_

#include <cstddef>
#include <cstdint>

#include "io/stream_file.h"
#include "port/mapped_file.h"

namespace acesso {

class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  RandomAccessFile(RandomAccessFile const&) = delete;
  RandomAccessFile& operator=(RandomAccessFile const&) = delete;

  // Opens path for reading and takes its size: mapped when the system makes
  // a mapping of it, read through a stream when it does not (no address
  // space left, a file system that does not map, no mapping on this
  // system). Both give the same bytes. A FIFO or a socket, which gives no
  // bytes by position, opens at once, without waiting for a writer, and
  // reads as an empty file. On failure error() holds the errno value.
  bool open(char const* path);

  // As open, for the file that descriptor reads (a descriptor of the kind
  // that descriptorName names); descriptor stays the caller's.
  bool openDescriptor(int descriptor);
  int error() const { return error_; }

  // Whether the reads go through a mapping.
  bool mapped() const { return mapped_open_; }

  // The file's size in bytes when it was opened, or as a failed read found
  // it since: a read past what the file still holds fails, and the size is
  // taken afresh.
  std::uint64_t size() const {
    if (empty_) return 0;
    return mapped_open_ ? mapped_.size() : stream_.size();
  }

  // Copies the n bytes at offset to scratch (room for n bytes) and returns
  // scratch. Null when they do not lie within size() or the system fails to
  // read them; error() then holds the reason.
  unsigned char const* read(std::uint64_t offset, std::size_t n,
                            unsigned char* scratch) {
    std::uint64_t const size = this->size();
    if (offset > size || n > size - offset) return refuse();
    bool const done = mapped_open_ ? mapped_.read(scratch, offset, n)
                                   : stream_.read(scratch, offset, n);
    return done ? scratch : failed();
  }

  // A hint that the n bytes at offset, within size(), are read soon: the
  // mapping asks the processor to bring them into its cache, so that the
  // wait overlaps with other work. It changes no result.
  void willRead(std::uint64_t offset, std::size_t n) {
    if (mapped_open_) mapped_.willRead(offset, n);
  }

  void close();

 private:
  // The null result of a read outside size(), and of one that the system
  // failed, with error() set.
  unsigned char const* refuse();
  unsigned char const* failed();

  MappedFile mapped_;
  StreamFile stream_;
  bool mapped_open_ = false;
  bool empty_ = false;  // a FIFO or a socket, read as an empty file
  int error_ = 0;
};

}  // namespace acesso

#endif  // ACESSO_IO_RANDOM_ACCESS_FILE_H_
