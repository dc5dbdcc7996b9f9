/*
 * Writes blocks to a stdio stream on a second thread, so the caller can fill one buffer while the
 * other is written. submit hands over the filled buffer through pending_ and turns fill_ to the
 * other; run writes it and clears pending_. mu_ guards the state both threads touch, while fill_
 * and error_ belong to the caller's side. Without a thread, the same calls write directly.
 */
#include "block_writer.h"

#include <cerrno>
#include <exception>

BlockWriter::BlockWriter(std::FILE* stream, std::size_t block_size)
    : stream_(stream),
      block_size_(block_size),
      first_(new char[block_size]),
      fill_(first_.get()) {}

// run tests pending_ before it heeds stopping_, so a block already handed over is still written
// before the join returns.
BlockWriter::~BlockWriter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

int BlockWriter::write(char const* data, std::size_t n) {
  errno = 0;
  if (std::fwrite(data, 1, n, stream_) != n || std::fflush(stream_) != 0) {
    return errno != 0 ? errno : EIO;
  }
  return 0;
}

bool BlockWriter::submit(std::size_t n) {
  if (!started_) {
    started_ = true;
    try {
      second_.reset(new char[block_size_]);
      thread_ = std::thread(&BlockWriter::run, this);
    } catch (std::exception const&) {
      // No room for the second buffer, or no thread: the blocks are
      // written below, one at a time.
    }
  }
  if (!thread_.joinable()) {
    if (error_ == 0 && n > 0) error_ = write(fill_, n);
    return ok();
  }
  std::unique_lock<std::mutex> lock(mu_);
  // Once pending_ is null the other buffer is no longer being read and may be refilled. A block's
  // write error therefore surfaces at the next submit or wait, not at its own submit.
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  error_ = written_error_;
  if (error_ == 0 && n > 0) {
    pending_ = fill_;
    pending_size_ = n;
    fill_ = fill_ == first_.get() ? second_.get() : first_.get();
    lock.unlock();
    changed_.notify_all();
  }
  return ok();
}

bool BlockWriter::finish(std::size_t n) {
  if (!thread_.joinable()) {
    if (error_ == 0 && n > 0) error_ = write(fill_, n);
    return ok();
  }
  submit(n);
  return wait();
}

bool BlockWriter::wait() {
  if (thread_.joinable()) {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [this] { return pending_ == nullptr; });
    error_ = written_error_;
  }
  return ok();
}

void BlockWriter::run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
    if (pending_ == nullptr) return;
    char const* const data = pending_;
    std::size_t const n = pending_size_;
    lock.unlock();
    int const result = write(data, n);
    lock.lock();
    if (written_error_ == 0) written_error_ = result;
    // pending_ stays set during the unlocked write, which keeps submit from handing that buffer
    // back to the caller too early.
    pending_ = nullptr;
    changed_.notify_all();
  }
}
