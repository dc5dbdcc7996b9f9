#include "block_writer.h"

#include <cerrno>
#include <system_error>

BlockWriter::BlockWriter(std::FILE* stream, std::size_t block_size)
    : stream_(stream),
      block_size_(block_size),
      buffers_(new char[2 * block_size]),
      fill_(buffers_.get()) {}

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
      thread_ = std::thread(&BlockWriter::run, this);
    } catch (std::system_error const&) {
      // No thread: the blocks are written below, one at a time.
    }
  }
  if (!thread_.joinable()) {
    if (error_ == 0 && n > 0) error_ = write(fill_, n);
    return ok();
  }
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  error_ = written_error_;
  if (error_ == 0 && n > 0) {
    pending_ = fill_;
    pending_size_ = n;
    fill_ =
        fill_ == buffers_.get() ? buffers_.get() + block_size_ : buffers_.get();
    lock.unlock();
    changed_.notify_all();
  }
  return ok();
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
    pending_ = nullptr;
    changed_.notify_all();
  }
}
