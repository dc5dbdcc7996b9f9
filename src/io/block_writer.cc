// SPDX-License-Identifier: MIT
#include "io/block_writer.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace acesso {

// A thread that writes one piece at a time for its BlockWriter. The piece's
// bytes and the error it met are the thread's while a piece is in hand, the
// owner's after wait().
class BlockWriter::WriterThread {
 public:
  explicit WriterThread(BlockWriter& owner) : owner_(owner) {}

  ~WriterThread() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Starts the thread; false when the system gives none.
  bool begin() {
    try {
      thread_ = std::thread(&WriterThread::loop, this);
    } catch (std::system_error const&) {
      return false;
    } catch (std::bad_alloc const&) {
      return false;
    }
    return true;
  }

  // Hands n bytes at data to the thread; none is in hand.
  void handOver(char const* data, std::size_t n) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      data_ = data;
      size_ = n;
      in_hand_ = true;
    }
    changed_.notify_all();
  }

  // Returns once no piece is in hand, with the error of the last one, or 0.
  int wait() {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [this] { return !in_hand_; });
    int const error = error_;
    error_ = 0;
    return error;
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      changed_.wait(lock, [this] { return in_hand_ || stopping_; });
      if (!in_hand_) return;
      char const* const data = data_;
      std::size_t const n = size_;
      lock.unlock();
      int const error = owner_.writeBytes(data, n);
      lock.lock();
      error_ = error;
      in_hand_ = false;
      changed_.notify_all();
    }
  }

  BlockWriter& owner_;
  std::thread thread_;
  std::mutex mu_;  // guards what follows
  std::condition_variable changed_;
  char const* data_ = nullptr;
  std::size_t size_ = 0;
  int error_ = 0;
  bool in_hand_ = false;
  bool stopping_ = false;
};

BlockWriter::BlockWriter(WritableFile* file, std::string name)
    : file_(file), name_(std::move(name)) {}

BlockWriter::~BlockWriter() = default;

int BlockWriter::writeBytes(char const* data, std::size_t n) {
  // A reservation that fails changes nothing: the write tells.
  (void)file_->reserve(n, reservation_);
  Status const written = file_->write(data, n);
  return written.ok() ? 0 : written.code();
}

Status const& BlockWriter::write(char const* data, std::size_t n) {
  wait();
  if (status_.ok() && n > 0) {
    if (int const error = writeBytes(data, n); error != 0) {
      status_ = failure(error);
    }
  }
  return status_;
}

void BlockWriter::start(char const* data, std::size_t n) {
  wait();
  if (!status_.ok() || n == 0) return;
  if (writer_thread_ == nullptr && !no_thread_) {
    writer_thread_.reset(new (std::nothrow) WriterThread(*this));
    if (writer_thread_ != nullptr && !writer_thread_->begin())
      writer_thread_.reset();
    no_thread_ = writer_thread_ == nullptr;
  }
  // Without a thread the bytes are written here and now.
  if (writer_thread_ == nullptr) {
    write(data, n);
    return;
  }
  handed_over_ = true;
  writer_thread_->handOver(data, n);
}

Status const& BlockWriter::wait() {
  if (!handed_over_) return status_;
  handed_over_ = false;
  if (int const error = writer_thread_->wait(); error != 0 && status_.ok()) {
    status_ = failure(error);
  }
  return status_;
}

}  // namespace acesso
