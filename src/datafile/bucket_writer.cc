// SPDX-License-Identifier: MIT
#include "datafile/bucket_writer.h"

#include <cassert>
#include <cstring>

namespace acesso {

BucketWriter::BucketWriter(std::size_t block_size, FileSystem& file_system)
    : block_size_(block_size), file_(file_system) {
  assert(block_size >= TAMANHO_BUCKET);
}

BucketWriter::~BucketWriter() {
  writer_.reset();  // ends the writes before the file is abandoned
}

Status BucketWriter::open(char const* path) {
  path_ = path;
  writer_ = std::make_unique<BlockWriter>(nullptr, block_size_, path);
  if (Status const opened = file_.open(path); !opened.ok()) {
    writer_.reset();
    if (status_.ok()) status_ = opened;
    return status_;
  }
  writer_->setFile(&file_.file());
  writer_->reserveSpace(SpaceReservation::kExtend);
  return Status();
}

bool BucketWriter::append(Bucket const& bucket) {
  if (!status_.ok()) return false;
  std::size_t const room = block_size_ - buffered_;
  if (room > TAMANHO_BUCKET) {
    encodeBucket(block() + buffered_, bucket);
    buffered_ += TAMANHO_BUCKET;
    return true;
  }
  // The image ends the block, or straddles it and the next one.
  unsigned char image[TAMANHO_BUCKET];
  encodeBucket(image, bucket);
  std::memcpy(block() + buffered_, image, room);
  buffered_ = block_size_;
  if (!writeBlock()) return false;
  std::memcpy(block(), image + room, TAMANHO_BUCKET - room);
  buffered_ = TAMANHO_BUCKET - room;
  return true;
}

bool BucketWriter::appendBytes(unsigned char const* bytes, std::size_t n) {
  if (!status_.ok()) return false;
  if (buffered_ > 0 && !writeBlock()) return false;
  if (!writer_->writeDirect(reinterpret_cast<char const*>(bytes), n).ok()) {
    fail(writer_->status().code());
  }
  return status_.ok();
}

bool BucketWriter::writeBlock() {
  bool const written = writer_->submit(buffered_).ok();
  buffered_ = 0;
  if (!written) fail(writer_->status().code());
  return status_.ok();
}

Status BucketWriter::close(std::unique_ptr<ReadableFile>* committed) {
  if (committed != nullptr) committed->reset();
  if (writer_ == nullptr) return status_;
  if (status_.ok() && !writer_->finish(buffered_).ok()) {
    fail(writer_->status().code());
  }
  buffered_ = 0;
  writer_.reset();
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
