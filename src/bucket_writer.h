// BucketWriter: appends bucket images to a new data file, gathering them in a
// fixed buffer, and reports any failure to write or close it.
#ifndef ACESSO_BUCKET_WRITER_H_
#define ACESSO_BUCKET_WRITER_H_

#include <cstddef>
#include <cstdio>
#include <memory>

#include "bucket.h"
#include "bucket_format.h"

class BucketWriter {
 public:
  // The file is written in whole blocks of this size, each at an offset
  // that is a multiple of it, so the system can keep the file in the page
  // cache in large aligned pieces, which a mapping of the file (the
  // listing's) then reaches through few address-translation entries.
  static constexpr std::size_t kBlockSize = std::size_t{2} << 20;

  BucketWriter();
  ~BucketWriter();
  BucketWriter(BucketWriter const&) = delete;
  BucketWriter& operator=(BucketWriter const&) = delete;

  // Creates path, or empties it when it exists, for binary writing.
  bool open(char const* path);

  // Appends the image of bucket after those appended before. False once any
  // write has failed.
  bool append(Bucket const& bucket);

  // Writes out what is buffered and closes the file. False when that or any
  // earlier write failed, or when the close itself did (a full disk).
  bool close();

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

 private:
  bool writeBuffered();

  std::FILE* file_ = nullptr;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t buffered_ = 0;  // bytes in buffer_
  int error_ = 0;
};

#endif  // ACESSO_BUCKET_WRITER_H_
