// BackgroundTask: one job at a time, run on a thread of its own, so that the
// caller goes on with its work while the system reads or writes a block.
#ifndef ACESSO_IO_BACKGROUND_TASK_H_
#define ACESSO_IO_BACKGROUND_TASK_H_

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class BackgroundTask {
 public:
  BackgroundTask() = default;
  // Waits for the job in hand, if any, and ends the thread.
  ~BackgroundTask();
  BackgroundTask(BackgroundTask const&) = delete;
  BackgroundTask& operator=(BackgroundTask const&) = delete;

  // Waits for the job before to end, then hands job over and returns. The
  // thread starts with the first job; when the system cannot start one,
  // this and every later job run here, before run returns.
  void run(std::function<void()> job);

  // Returns once the last job handed over has ended; whatever it wrote is
  // then the caller's to read.
  void wait();

 private:
  void loop();  // the thread's

  bool started_ = false;
  std::thread thread_;

  std::mutex mu_;  // guards what follows
  std::condition_variable changed_;
  std::function<void()> job_;  // the job in hand, until it ends
  bool stopping_ = false;
};

#endif  // ACESSO_IO_BACKGROUND_TASK_H_
