/*
 * Encodes buckets into a block in memory and hands each full block to a BlockWriter, which writes
 * it while the next one fills. open() must come first, then the appends, then close(), which
 * writes the partly filled block. A failed write stays in error_: later appends then do nothing,
 * and close() abandons the file instead of committing it.
 */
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
  writer_ = std::make_unique<BlockWriter>(nullptr, block_size_);
  Status const opened = file_.open(path);
  if (!opened.ok()) {
    writer_.reset();
    error_ = opened.code();
    return false;
  }
  writer_->setStream(file_.file());
  return true;
}

bool BucketWriter::append(Bucket const& bucket) {
  if (!ok()) return false;
  std::size_t const room = block_size_ - buffered_;
  // An exact fit, room equal to TAMANHO_BUCKET, skips this branch too, so a full block is handed
  // over at once: the second copy then moves 0 bytes and buffered_ ends at 0.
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
  bool const written = writer_->submit(buffered_);
  buffered_ = 0;
  if (!written) error_ = writer_->error();
  return ok();
}

bool BucketWriter::close() {
  if (writer_ == nullptr) return ok();
  if (ok() && !writer_->finish(buffered_)) error_ = writer_->error();
  buffered_ = 0;
  writer_.reset();
  if (!ok()) {
    file_.abandon();
  } else if (Status const committed = file_.commit(); !committed.ok()) {
    error_ = committed.code();
  }
  return ok();
}

}  // namespace acesso
