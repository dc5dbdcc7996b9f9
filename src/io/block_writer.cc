#include "io/block_writer.h"

#include <cassert>
#include <cerrno>
#include <new>

#include "port/last_error.h"

BlockWriter::BlockWriter(std::FILE* stream, std::size_t block_size)
    : stream_(stream),
      block_size_(block_size),
      first_(new char[block_size]),
      fill_(first_.get()) {}

void BlockWriter::writePending() {
  if (written_error_ != 0) return;
  errno = 0;
  if (std::fwrite(pending_, 1, pending_size_, stream_) != pending_size_ ||
      std::fflush(stream_) != 0) {
    written_error_ = lastError();
  }
}

bool BlockWriter::writeHere(std::size_t n) {
  pending_ = fill_;
  pending_size_ = n;
  if (n > 0) writePending();
  error_ = written_error_;
  return ok();
}

bool BlockWriter::submit(std::size_t n) {
  assert(n <= block_size_);
  if (second_ == nullptr) {
    second_.reset(new (std::nothrow) char[block_size_]);
  }
  task_.wait();
  error_ = written_error_;
  if (error_ != 0 || n == 0) return ok();
  // Without room for a second buffer the block is written here and now.
  if (second_ == nullptr) return writeHere(n);
  pending_ = fill_;
  pending_size_ = n;
  task_.run([this] { writePending(); });
  fill_ = fill_ == first_.get() ? second_.get() : first_.get();
  return ok();
}

bool BlockWriter::finish(std::size_t n) {
  assert(n <= block_size_);
  if (second_ == nullptr) return writeHere(n);  // nothing was handed over
  submit(n);
  return wait();
}

bool BlockWriter::wait() {
  task_.wait();
  error_ = written_error_;
  return ok();
}
