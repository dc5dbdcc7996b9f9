// SPDX-License-Identifier: MIT
#include "io/block_writer.h"

#include <cassert>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "port/console_platform.h"

namespace acesso {

BlockWriter::BlockWriter(std::FILE* stream, std::size_t block_size,
                         std::string name)
    : stream_(stream),
      block_size_(block_size),
      first_(new char[block_size]),
      fill_(first_.get()),
      name_(std::move(name)) {}

BlockWriter::~BlockWriter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

int BlockWriter::writeBytes(char const* data, std::size_t n) {
  if (file_ != nullptr) {
    // A reservation that fails changes nothing: the write tells.
    (void)file_->reserve(n, reservation_);
    Status const written = file_->write(data, n);
    return written.ok() ? 0 : written.code();
  }
  acesso::reserveSpace(stream_, n, reservation_);
  std::size_t done = 0;
  for (;;) {
    errno = 0;
    done += std::fwrite(data + done, 1, n - done, stream_);
    if (done == n) break;
    int const error = lastError();
    // A stream set not to wait (O_NONBLOCK) that is full is waited on, and
    // a write that a signal interrupts goes on: neither is a failure.
    bool const full = error == EAGAIN || error == EWOULDBLOCK;
    if (!(error == EINTR || (full && waitUntilWritable(stream_)))) {
      return error;
    }
    std::clearerr(stream_);
  }
  errno = 0;
  if (std::fflush(stream_) != 0) return lastError();
  return 0;
}

void BlockWriter::writePending() {
  if (written_error_ != 0) return;
  written_error_ = writeBytes(pending_, pending_size_);
}

void BlockWriter::takeWrittenError() {
  if (written_error_ != 0 && status_.ok()) {
    status_ = Status::Error(written_error_, name_);
  }
}

Status const& BlockWriter::writeHere(std::size_t n) {
  pending_ = fill_;
  pending_size_ = n;
  if (n > 0) writePending();
  takeWrittenError();
  return status_;
}

Status const& BlockWriter::submit(std::size_t n) {
  assert(n <= block_size_);
  if (second_ == nullptr) {
    second_.reset(new (std::nothrow) char[block_size_]);
  }
  waitForWrite();
  takeWrittenError();
  if (!status_.ok() || n == 0) return status_;
  // Without room for a second buffer the block is written here and now.
  if (second_ == nullptr) return writeHere(n);
  handOver(n);
  fill_ = fill_ == first_.get() ? second_.get() : first_.get();
  return status_;
}

Status const& BlockWriter::finish(std::size_t n) {
  assert(n <= block_size_);
  if (second_ == nullptr) return writeHere(n);  // nothing was handed over
  submit(n);
  return wait();
}

Status const& BlockWriter::wait() {
  waitForWrite();
  takeWrittenError();
  return status_;
}

Status const& BlockWriter::writeDirect(char const* data, std::size_t n) {
  wait();
  if (status_.ok() && n > 0) {
    if (int const error = writeBytes(data, n); error != 0) {
      status_ = Status::Error(error, name_);
    }
  }
  return status_;
}

void BlockWriter::handOver(std::size_t n) {
  if (!started_) {
    started_ = true;
    try {
      thread_ = std::thread(&BlockWriter::writeLoop, this);
    } catch (std::system_error const&) {
      // No thread: every block is written in the caller.
    } catch (std::bad_alloc const&) {
      // No memory for the thread's state: the same.
    }
  }
  pending_ = fill_;
  pending_size_ = n;
  if (!thread_.joinable()) {
    writePending();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    in_hand_ = true;
  }
  changed_.notify_all();
}

void BlockWriter::waitForWrite() {
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [this] { return !in_hand_; });
}

void BlockWriter::writeLoop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    changed_.wait(lock, [this] { return in_hand_ || stopping_; });
    if (!in_hand_) return;
    lock.unlock();
    writePending();  // the block in hand is this thread's until it is done
    lock.lock();
    in_hand_ = false;
    changed_.notify_all();
  }
}

}  // namespace acesso
