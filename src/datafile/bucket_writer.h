// SPDX-License-Identifier: MIT
// BucketWriter: appends bucket images made elsewhere to a new data file and
// reports any failure. The new file takes the data file's place only once it
// is whole.
#ifndef ACESSO_DATAFILE_BUCKET_WRITER_H_
#define ACESSO_DATAFILE_BUCKET_WRITER_H_

#include <cstddef>
#include <cstdio>
#include <string>

#include "io/block_writer.h"
#include "io/replace_file.h"
#include "util/status.h"

namespace acesso {

class BucketWriter {
 public:
  BucketWriter();
  BucketWriter(BucketWriter const&) = delete;
  BucketWriter& operator=(BucketWriter const&) = delete;

  // Opens a new file to take path's place (ReplacingFile).
  Status open(char const* path);

  // Appends n bytes of images made elsewhere (encodeBucket), after those
  // appended before, written in the caller without a copy. n need not be a
  // whole number of images: the next call goes on where this one ends.
  // False once any write has failed (status() tells why).
  bool appendBytes(unsigned char const* bytes, std::size_t n);

  // Appends n bytes as appendBytes does, written by the file's own writer
  // (BlockWriter::start) while the caller goes on; they stay the caller's,
  // unchanged, until finishAppend returns.
  void startAppend(unsigned char const* bytes, std::size_t n);

  // Returns once the bytes of startAppend are written. False once any write
  // has failed.
  bool finishAppend();

  // The stream that the bytes go to while the file is open.
  std::FILE* stream() const { return writer_.stream(); }

  // Waits for the bytes in flight, then closes the file and puts it in
  // path's place. A failure when any write
  // failed, or when the close or the rename did (a full disk); the file at
  // path is then the one that was there before, unless it was written in
  // place.
  Status close();

  // After a close that put a new file in place: a descriptor that reads it,
  // now the caller's (ReplacingFile::releaseReadable), or -1.
  int releaseReadable() { return file_.releaseReadable(); }

  // The first failure; ok() when none.
  Status const& status() const { return status_; }

 private:
  // Keeps the first failure, error, of the file.
  void fail(int error);

  ReplacingFile file_;
  BlockWriter writer_;
  bool open_ = false;
  std::string path_;  // the name in a failure
  Status status_;
};

}  // namespace acesso

#endif  // ACESSO_DATAFILE_BUCKET_WRITER_H_
