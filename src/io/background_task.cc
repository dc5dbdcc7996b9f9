#include "io/background_task.h"

#include <new>
#include <system_error>
#include <utility>

BackgroundTask::~BackgroundTask() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundTask::run(std::function<void()> job) {
  if (!started_) {
    started_ = true;
    try {
      thread_ = std::thread(&BackgroundTask::loop, this);
    } catch (std::system_error const&) {
      // No thread: every job runs in the caller.
    } catch (std::bad_alloc const&) {
      // No memory for the thread's state: the same.
    }
  }
  if (!thread_.joinable()) {
    job();
    return;
  }
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [this] { return !job_; });
  job_ = std::move(job);
  lock.unlock();
  changed_.notify_all();
}

void BackgroundTask::wait() {
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [this] { return !job_; });
}

void BackgroundTask::loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    changed_.wait(lock, [this] { return job_ || stopping_; });
    if (!job_) return;
    lock.unlock();
    job_();  // job_ is this thread's until it is cleared
    lock.lock();
    job_ = nullptr;
    changed_.notify_all();
  }
}
