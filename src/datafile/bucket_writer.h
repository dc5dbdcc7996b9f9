// SPDX-License-Identifier: MIT
// BucketWriter: appends bucket images to a new data file, gathering them in
// blocks that a thread of its own writes, and reports any failure. The new
// file takes the data file's place only once it is whole.
#ifndef ACESSO_DATAFILE_BUCKET_WRITER_H_
#define ACESSO_DATAFILE_BUCKET_WRITER_H_

#include <cstddef>
#include <memory>
#include <string>

#include "format/bucket.h"
#include "format/bucket_format.h"
#include "io/block_writer.h"
#include "io/replace_file.h"
#include "util/status.h"

namespace acesso {

class BucketWriter {
 public:
  // The file is written in whole blocks of this size, each at an offset
  // that is a multiple of it: large writes cost the system less per byte,
  // and one block is written while the next one fills.
  static constexpr std::size_t kBlockSize = std::size_t{2} << 20;

  // block_size, at least TAMANHO_BUCKET, is the size of the blocks; tests
  // use small ones.
  // The file is made and written through file_system.
  explicit BucketWriter(std::size_t block_size = kBlockSize,
                        FileSystem& file_system = FileSystem::system());
  ~BucketWriter();
  BucketWriter(BucketWriter const&) = delete;
  BucketWriter& operator=(BucketWriter const&) = delete;

  // Opens a new file to take path's place (ReplacingFile), its first
  // buffer obtained before anything is created.
  Status open(char const* path);

  // Appends the image of bucket after those appended before. False once any
  // write has failed (status() tells why); the failure of a block shows
  // when the block after it is full.
  bool append(Bucket const& bucket);

  // Appends n bytes of images made elsewhere (encodeBucket), after those
  // appended before, written in the caller without a copy. n need not be a
  // whole number of images: the next call goes on where this one ends.
  // False once any write has failed.
  bool appendBytes(unsigned char const* bytes, std::size_t n);

  // Writes out what is buffered, closes the file and puts it in path's
  // place. A failure when that or any earlier write failed, or when the
  // close or the rename did (a full disk); the file at path is then the one
  // that was there before, unless it was written in place. When committed
  // is given, it is set to a read-only file that reads the file put in
  // place, now the caller's, or to null (ReplacingFile::commit).
  Status close(std::unique_ptr<ReadableFile>* committed = nullptr);

  // The first failure; ok() when none.
  Status const& status() const { return status_; }

 private:
  // The block being filled.
  unsigned char* block() {
    return reinterpret_cast<unsigned char*>(writer_->block());
  }
  // Hands the full block over to be written.
  bool writeBlock();
  // Keeps the first failure, error, of the file.
  void fail(int error);

  std::size_t const block_size_;
  ReplacingFile file_;
  std::unique_ptr<BlockWriter> writer_;  // while the file is open
  std::size_t buffered_ = 0;             // bytes in block()
  std::string path_;                     // the name in a failure
  Status status_;
};

}  // namespace acesso

#endif  // ACESSO_DATAFILE_BUCKET_WRITER_H_
