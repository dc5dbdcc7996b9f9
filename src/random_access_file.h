// RandomAccessFile: a file opened for reading byte ranges at any position,
// through a read-only mapping on POSIX systems and a seek and read elsewhere.
#ifndef ACESSO_RANDOM_ACCESS_FILE_H_
#define ACESSO_RANDOM_ACCESS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

// Which implementation is built: random_access_file_posix.cc maps the file,
// random_access_file_portable.cc uses a standard stream. Defining
// ACESSO_FORCE_PORTABLE_IO builds the stream one everywhere.
#if !defined(ACESSO_FORCE_PORTABLE_IO) && \
    (defined(__unix__) || (defined(__APPLE__) && defined(__MACH__)))
#define ACESSO_MAPPED_IO 1
#else
#define ACESSO_MAPPED_IO 0
#endif

class RandomAccessFile {
 public:
  RandomAccessFile();
  ~RandomAccessFile();
  RandomAccessFile(RandomAccessFile const&) = delete;
  RandomAccessFile& operator=(RandomAccessFile const&) = delete;

  // Opens path for reading and takes its size. On failure error() holds the
  // errno value.
  bool open(char const* path);
  int error() const { return error_; }

  // The file's size in bytes when it was opened.
  std::uint64_t size() const { return size_; }

  // The n bytes at offset, where offset + n <= size(): a pointer to them,
  // valid until the next read or close, which may be scratch (room for n
  // bytes) after copying them there. Null when the system fails to read
  // them; error() then holds the reason.
  unsigned char const* read(std::uint64_t offset, std::size_t n,
                            unsigned char* scratch);

  // A hint that the n bytes at offset, within size(), are read soon: the
  // mapped implementation asks the processor to bring them into its cache,
  // so that the wait overlaps with other work. It changes no result.
  void willRead(std::uint64_t offset, std::size_t n);

  void close();

 private:
  struct Rep;  // what the implementation holds open
  std::unique_ptr<Rep> rep_;
  std::uint64_t size_ = 0;
  int error_ = 0;
};

#endif  // ACESSO_RANDOM_ACCESS_FILE_H_
