// SPDX-License-Identifier: MIT
#include "datafile/bucket_writer.h"

namespace acesso {

BucketWriter::BucketWriter(FileSystem& file_system)
    : file_(file_system), writer_(nullptr) {}

Status BucketWriter::open(char const* path) {
  if (Status const opened = file_.open(path); !opened.ok()) {
    // The writer keeps the failure, so status() reports it and appendBytes() returns false before
    // it reaches a writer that has no file.
    return writer_.keep(opened);
  }
  open_ = true;
  regular_ = file_.file().kind() == FileKind::kRegular;
  writer_.setFile(&file_.file());
  writer_.reserveSpace(SpaceReservation::kExtend);
  return Status();
}

bool BucketWriter::appendBytes(unsigned char const* bytes, std::size_t n) {
  if (!status().ok()) return false;
  return writer_.write(reinterpret_cast<char const*>(bytes), n).ok();
}

void BucketWriter::abandon() {
  if (!open_) return;
  // Once this is cleared, a later close() commits nothing and only returns status().
  open_ = false;
  regular_ = false;
  file_.abandon();
}

Status BucketWriter::close(std::unique_ptr<ReadableFile>* committed,
                           ReplacingFile::BeforeRename const& before_rename) {
  // Reset ahead of every return, so that a failed close leaves null here, not the caller's earlier
  // file.
  if (committed != nullptr) committed->reset();
  if (!open_) return status();
  open_ = false;
  regular_ = false;
  // After a failed write the commit is skipped, since the new file lacks some of its bytes.
  if (!status().ok()) {
    file_.abandon();
  } else if (Status const done = file_.commit(committed, before_rename);
             !done.ok()) {
    writer_.keep(done);
  }
  return status();
}

}  // namespace acesso
