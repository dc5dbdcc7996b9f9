#include "io/background_task.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each job appends to what the one before wrote, so a job run out of order,
// twice or at the same time as another changes the text.
TEST(BackgroundTaskTest, RunsJobsOneAfterAnotherInOrder) {
  std::string text;
  BackgroundTask task;
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    char const c = static_cast<char>('a' + i % 26);
    task.run([&text, c] { text += c; });
    expected += c;
    if (i % 64 == 0) {
      task.wait();
      EXPECT_EQ(text, expected);  // the job's writes are the caller's to read
    }
  }
  task.wait();
  EXPECT_EQ(text, expected);
}

TEST(BackgroundTaskTest, EndingRunsTheJobInHand) {
  bool ran = false;
  {
    BackgroundTask task;
    task.run([&ran] { ran = true; });
  }
  EXPECT_TRUE(ran);
}

TEST(BackgroundTaskTest, WaitWithNoJobReturns) {
  int runs = 0;
  BackgroundTask task;
  task.wait();  // before the thread exists
  task.run([&runs] { ++runs; });
  task.wait();
  EXPECT_EQ(runs, 1);
  task.wait();  // the job has ended: nothing runs again
  EXPECT_EQ(runs, 1);
}

}  // namespace
