// The portable implementation: a standard file stream without a buffer of
// its own, so that a read is one seek and one read of exactly the bytes asked
// for, instead of a refill of a buffer that the next seek throws away.
#include "random_access_file.h"

#if !ACESSO_MAPPED_IO

#include <cassert>
#include <cerrno>
#include <fstream>

#include "last_error.h"

// Positions past 4 GiB reach the stream as std::streamoff, which must be
// 64-bit (it is under glibc, MinGW-w64 and MSVC alike).
static_assert(sizeof(std::streamoff) >= 8, "64-bit stream positions");

struct RandomAccessFile::Rep {
  std::ifstream file;
};

RandomAccessFile::RandomAccessFile() = default;

RandomAccessFile::~RandomAccessFile() { close(); }

bool RandomAccessFile::open(char const* path) {
  close();
  error_ = 0;
  size_ = 0;
  auto rep = std::make_unique<Rep>();
  // Set before opening: afterwards the effect is implementation-defined.
  rep->file.rdbuf()->pubsetbuf(nullptr, 0);
  errno = 0;
  rep->file.open(path, std::ios::in | std::ios::binary);
  if (rep->file.is_open()) {
    rep->file.seekg(0, std::ios::end);
    std::streamoff const size = rep->file.tellg();
    if (size >= 0) {
      size_ = static_cast<std::uint64_t>(size);
      rep_ = std::move(rep);
      return true;
    }
  }
  error_ = lastError();
  return false;
}

unsigned char const* RandomAccessFile::read(std::uint64_t offset, std::size_t n,
                                            unsigned char* scratch) {
  assert(offset <= size_ && n <= size_ - offset);
  std::ifstream& file = rep_->file;
  // A failed read leaves the stream failed; clearing it first keeps one
  // failure from spoiling the reads after it.
  file.clear();
  errno = 0;
  file.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  file.read(reinterpret_cast<char*>(scratch), static_cast<std::streamsize>(n));
  if (!file || file.gcount() != static_cast<std::streamsize>(n)) {
    error_ = lastError();
    return nullptr;
  }
  return scratch;
}

// A stream has nothing to gain from knowing in advance.
void RandomAccessFile::willRead(std::uint64_t, std::size_t) {}

void RandomAccessFile::close() { rep_.reset(); }

#endif  // !ACESSO_MAPPED_IO
