// SPDX-License-Identifier: MIT
// BucketWriter: appends bucket images made elsewhere to a new data file and
// reports any failure. The new file takes the data file's place only once it
// is whole.
#ifndef ACESSO_DATAFILE_BUCKET_WRITER_H_
#define ACESSO_DATAFILE_BUCKET_WRITER_H_

#include <cstddef>
#include <memory>
#include <string>

#include "io/block_writer.h"
#include "io/replace_file.h"
#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

class BucketWriter {
 public:
  // The file is made and written through file_system.
  explicit BucketWriter(FileSystem& file_system = FileSystem::system());
  BucketWriter(BucketWriter const&) = delete;
  BucketWriter& operator=(BucketWriter const&) = delete;

  // Opens a new file to take path's place (ReplacingFile).
  Status open(char const* path);

  // Appends n bytes of images made elsewhere (encodeBucket), after those
  // appended before, written in the caller without a copy. n need not be a
  // whole number of images: the next call goes on where this one ends.
  // False once any write has failed (status() tells why).
  bool appendBytes(unsigned char const* bytes, std::size_t n);

  // While the file is open: whether it is a regular file, which the
  // program's standard streams never are (a regular data file that is one
  // of them is refused before the load), so that its bytes may be written
  // at the same time as theirs, from another thread.
  bool regularFile() const { return regular_; }

  // Closes the file and puts it in path's place. A failure when any write
  // failed, or when the close or the rename did (a full disk); the file at
  // path is then the one that was there before, unless it was written in
  // place. When committed is given,
  // it is set to a read-only file that reads the file put in place, now the
  // caller's, or to null (ReplacingFile::commit, which calls before_rename
  // just before the rename).
  Status close(std::unique_ptr<ReadableFile>* committed = nullptr,
               ReplacingFile::BeforeRename const& before_rename = nullptr);

  // Removes the new file: the file at path stays the one that was there
  // before. strayLeft() then tells a new file that could not be removed.
  void abandon();

  // The first failure, of the open, a write or the commit, which the
  // file's writer keeps; ok() when none.
  Status const& status() const { return writer_.status(); }

  // A new file that a failed close left behind, named with its size
  // (ReplacingFile::strayLeft); ok() when none.
  Status const& strayLeft() const { return file_.strayLeft(); }

 private:
  ReplacingFile file_;
  BlockWriter writer_;  // after file_: ends its writes before the file goes
  bool open_ = false;
  bool regular_ = false;
};

}  // namespace acesso

#endif  // ACESSO_DATAFILE_BUCKET_WRITER_H_
