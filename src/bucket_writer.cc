/*
 * Packs bucket images back to back into one large buffer and writes it out a full block at a time.
 * open must succeed before append, and close writes the shorter last block. The first error stays
 * in error_ and stops further writes.
 */
#include "bucket_writer.h"

#include <cerrno>
#include <cstring>

namespace {

int lastError() { return errno != 0 ? errno : EIO; }

}  // namespace

BucketWriter::BucketWriter() : buffer_(new unsigned char[kBlockSize]) {}

BucketWriter::~BucketWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

bool BucketWriter::open(char const* path) {
  errno = 0;
  file_ = std::fopen(path, "wb");
  if (file_ == nullptr) {
    error_ = lastError();
    return false;
  }
  // buffer_ already gathers the output, so stdio's own buffer is turned off, before any other use
  // of the stream.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool BucketWriter::append(Bucket const& bucket) {
  if (!ok()) return false;
  std::size_t const room = kBlockSize - buffered_;
  // An exact fit takes the path below, so a full block is written at once. After 7825 images room
  // is 52: 52 bytes end the block and 216 start the next.
  if (room > TAMANHO_BUCKET) {
    encodeBucket(bucket, buffer_.get() + buffered_);
    buffered_ += TAMANHO_BUCKET;
    return true;
  }
  // The image ends the block, or straddles it and the next one.
  unsigned char image[TAMANHO_BUCKET];
  encodeBucket(bucket, image);
  std::memcpy(buffer_.get() + buffered_, image, room);
  buffered_ = kBlockSize;
  if (!writeBuffered()) return false;
  std::memcpy(buffer_.get(), image + room, TAMANHO_BUCKET - room);
  buffered_ = TAMANHO_BUCKET - room;
  return true;
}

bool BucketWriter::writeBuffered() {
  std::size_t const n = buffered_;
  buffered_ = 0;
  errno = 0;
  if (std::fwrite(buffer_.get(), 1, n, file_) != n) error_ = lastError();
  return ok();
}

bool BucketWriter::close() {
  if (file_ == nullptr) return ok();
  if (ok()) writeBuffered();
  errno = 0;
  // The file is closed even after a failed write, but the earlier error is the one kept.
  if (std::fclose(file_) != 0 && ok()) error_ = lastError();
  file_ = nullptr;
  return ok();
}
