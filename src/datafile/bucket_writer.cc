// SPDX-License-Identifier: MIT
#include "datafile/bucket_writer.h"

namespace acesso {

BucketWriter::BucketWriter(FileSystem& file_system)
    : file_(file_system), writer_(nullptr, std::string()) {}

Status BucketWriter::open(char const* path) {
  path_ = path;
  if (Status const opened = file_.open(path); !opened.ok()) {
    if (status_.ok()) status_ = opened;
    return status_;
  }
  open_ = true;
  regular_ = file_.file().kind() == FileKind::kRegular;
  writer_.setFile(&file_.file());
  writer_.reserveSpace(SpaceReservation::kExtend);
  return Status();
}

bool BucketWriter::appendBytes(unsigned char const* bytes, std::size_t n) {
  if (!status_.ok()) return false;
  if (!writer_.write(reinterpret_cast<char const*>(bytes), n).ok()) {
    fail(writer_.status().code());
  }
  return status_.ok();
}

void BucketWriter::startAppend(unsigned char const* bytes, std::size_t n) {
  if (status_.ok()) writer_.start(reinterpret_cast<char const*>(bytes), n);
}

bool BucketWriter::finishAppend() {
  if (!writer_.wait().ok()) fail(writer_.status().code());
  return status_.ok();
}

Status BucketWriter::close(std::unique_ptr<ReadableFile>* committed) {
  if (committed != nullptr) committed->reset();
  if (!open_) return status_;
  finishAppend();
  open_ = false;
  regular_ = false;
  if (!status_.ok()) {
    file_.abandon();
  } else if (Status const done = file_.commit(committed); !done.ok()) {
    fail(done.code());
  }
  return status_;
}

void BucketWriter::fail(int error) {
  if (status_.ok()) status_ = Status::Error(error, path_);
}

}  // namespace acesso
