#include "load/bucket_writer.h"

#include <cassert>
#include <cstring>

namespace acesso {

BucketWriter::BucketWriter(std::size_t block_size) : block_size_(block_size) {
  assert(block_size >= TAMANHO_BUCKET);
}

BucketWriter::~BucketWriter() {
  writer_.reset();  // ends the writes before the file is abandoned
}

bool BucketWriter::open(char const* path) {
  writer_ = std::make_unique<BlockWriter>(nullptr, block_size_, path);
  if (!file_.open(path)) {
    writer_.reset();
    error_ = file_.error();
    return false;
  }
  writer_->setStream(file_.file());
  return true;
}

bool BucketWriter::append(Bucket const& bucket) {
  if (!ok()) return false;
  std::size_t const room = block_size_ - buffered_;
  if (room > TAMANHO_BUCKET) {
    encodeBucket(bucket, block() + buffered_);
    buffered_ += TAMANHO_BUCKET;
    return true;
  }
  // The image ends the block, or straddles it and the next one.
  unsigned char image[TAMANHO_BUCKET];
  encodeBucket(bucket, image);
  std::memcpy(block() + buffered_, image, room);
  buffered_ = block_size_;
  if (!writeBlock()) return false;
  std::memcpy(block(), image + room, TAMANHO_BUCKET - room);
  buffered_ = TAMANHO_BUCKET - room;
  return true;
}

bool BucketWriter::writeBlock() {
  bool const written = writer_->submit(buffered_).ok();
  buffered_ = 0;
  if (!written) error_ = writer_->status().code();
  return ok();
}

bool BucketWriter::close() {
  if (writer_ == nullptr) return ok();
  if (ok() && !writer_->finish(buffered_).ok()) {
    error_ = writer_->status().code();
  }
  buffered_ = 0;
  writer_.reset();
  if (!ok()) {
    file_.abandon();
  } else if (!file_.commit()) {
    error_ = file_.error();
  }
  return ok();
}

}  // namespace acesso
