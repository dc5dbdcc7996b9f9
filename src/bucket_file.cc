#include "bucket_file.h"

#include <cerrno>

// Positions past 4 GiB reach the stream as std::streamoff, which must be
// 64-bit (it is under glibc, MinGW-w64 and MSVC alike).
static_assert(sizeof(std::streamoff) >= 8, "64-bit stream positions");

bool BucketFile::open(char const* path) {
  errno = 0;
  file_.open(path, std::ios::in | std::ios::binary);
  if (file_.is_open()) {
    file_.seekg(0, std::ios::end);
    std::streamoff const size = file_.tellg();
    if (size >= 0) {
      size_ = static_cast<std::uint64_t>(size);
      return true;
    }
  }
  error_ = errno != 0 ? errno : EIO;
  file_.close();
  return false;
}

unsigned char const* BucketFile::read(std::int64_t numero, Miss* miss) {
  if (numero < 1) {
    *miss = Miss::kBelowOne;
    return nullptr;
  }
  std::uint64_t const inicio = offsetBucket(numero);
  if (inicio >= size_) {
    *miss = Miss::kPastEnd;
    return nullptr;
  }
  if (size_ - inicio < TAMANHO_BUCKET) {
    *miss = Miss::kCutShort;
    return nullptr;
  }
  // A failed read leaves the stream failed; clearing it first keeps one miss
  // from spoiling the reads after it.
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(inicio), std::ios::beg);
  file_.read(reinterpret_cast<char*>(image_),
             static_cast<std::streamsize>(TAMANHO_BUCKET));
  if (!file_ ||
      file_.gcount() != static_cast<std::streamsize>(TAMANHO_BUCKET)) {
    *miss = Miss::kReadError;
    return nullptr;
  }
  *miss = Miss::kNone;
  return image_;
}

void BucketFile::close() { file_.close(); }

char const* describeMiss(BucketFile::Miss miss) {
  switch (miss) {
    case BucketFile::Miss::kNone:
      return "found";
    case BucketFile::Miss::kBelowOne:
      return "bucket numbers start at 1";
    case BucketFile::Miss::kPastEnd:
      return "the data file ends before this bucket";
    case BucketFile::Miss::kCutShort:
      return "the data file ends inside this bucket";
    case BucketFile::Miss::kReadError:
      return "the data file could not be read here";
  }
  return "unknown";
}
