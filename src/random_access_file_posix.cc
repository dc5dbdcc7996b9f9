// The mapped implementation: the whole file is mapped read-only once, so a
// read is pointer arithmetic, with no system call and no copy.
#include "random_access_file.h"

#if ACESSO_MAPPED_IO

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <limits>

struct RandomAccessFile::Rep {
  void* base = nullptr;  // the mapping; null for an empty file
  std::size_t length = 0;
};

RandomAccessFile::RandomAccessFile() = default;

RandomAccessFile::~RandomAccessFile() { close(); }

bool RandomAccessFile::open(char const* path) {
  close();
  error_ = 0;
  size_ = 0;
  int const fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    error_ = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error_ = EISDIR;
  } else if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) >
                                     std::numeric_limits<std::size_t>::max()) {
    error_ = EFBIG;
  }
  auto rep = std::make_unique<Rep>();
  if (error_ == 0 && info.st_size > 0) {
    rep->length = static_cast<std::size_t>(info.st_size);
    rep->base = ::mmap(nullptr, rep->length, PROT_READ, MAP_SHARED, fd, 0);
    if (rep->base == MAP_FAILED) {
      rep->base = nullptr;
      error_ = errno;
    }
  }
  // The mapping outlives the descriptor.
  ::close(fd);
  if (error_ != 0) return false;
  size_ = rep->length;
  rep_ = std::move(rep);
  return true;
}

unsigned char const* RandomAccessFile::read(std::uint64_t offset, std::size_t n,
                                            unsigned char* /*scratch*/) {
  assert(offset <= size_ && n <= size_ - offset);
  (void)n;
  return static_cast<unsigned char const*>(rep_->base) + offset;
}

void RandomAccessFile::willRead(std::uint64_t offset, std::size_t n) {
#if defined(__GNUC__)
  char const* const first = static_cast<char const*>(rep_->base) + offset;
  // One hint for every 64-byte cache line that the range touches.
  std::uintptr_t const line = reinterpret_cast<std::uintptr_t>(first) & 63u;
  for (std::size_t k = 0; k < n + line; k += 64) {
    __builtin_prefetch(first - line + k);
  }
#else
  (void)offset;
  (void)n;
#endif
}

void RandomAccessFile::close() {
  if (rep_ != nullptr && rep_->base != nullptr) {
    ::munmap(rep_->base, rep_->length);
  }
  rep_.reset();
}

#endif  // ACESSO_MAPPED_IO
