// BucketWriter: appends bucket images to a new data file, gathering them in
// blocks that a thread of its own writes, and reports any failure. The new
// file takes the data file's place only once it is whole.
#ifndef ACESSO_LOAD_BUCKET_WRITER_H_
#define ACESSO_LOAD_BUCKET_WRITER_H_

#include <cstddef>
#include <cstdio>
#include <memory>

#include "format/bucket.h"
#include "format/bucket_format.h"
#include "io/block_writer.h"
#include "io/replace_file.h"

namespace acesso {

class BucketWriter {
 public:
  // The file is written in whole blocks of this size, each at an offset
  // that is a multiple of it: large writes cost the system less per byte,
  // and one block is written while the next one fills.
  static constexpr std::size_t kBlockSize = std::size_t{2} << 20;

  // block_size, at least TAMANHO_BUCKET, is the size of the blocks; tests
  // use small ones.
  explicit BucketWriter(std::size_t block_size = kBlockSize);
  ~BucketWriter();
  BucketWriter(BucketWriter const&) = delete;
  BucketWriter& operator=(BucketWriter const&) = delete;

  // Opens a new file to take path's place (ReplacingFile), its first
  // buffer obtained before anything is created.
  bool open(char const* path);

  // Appends the image of bucket after those appended before. False once any
  // write has failed; the failure of a block shows when the block after it
  // is full.
  bool append(Bucket const& bucket);

  // Writes out what is buffered, closes the file and puts it in path's
  // place. False when that or any earlier write failed, or when the close
  // or the rename did (a full disk); the file at path is then the one that
  // was there before, unless it was written in place.
  bool close();

  // After a close that put a new file in place: a descriptor that reads it,
  // now the caller's (ReplacingFile::releaseReadable), or -1.
  int releaseReadable() { return file_.releaseReadable(); }

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

 private:
  // The block being filled.
  unsigned char* block() {
    return reinterpret_cast<unsigned char*>(writer_->block());
  }
  // Hands the full block over to be written.
  bool writeBlock();

  std::size_t const block_size_;
  ReplacingFile file_;
  std::unique_ptr<BlockWriter> writer_;  // while the file is open
  std::size_t buffered_ = 0;             // bytes in block()
  int error_ = 0;
};

}  // namespace acesso

#endif  // ACESSO_LOAD_BUCKET_WRITER_H_
