// The task thread stops by a signal and a join: a task still running when the thread object
// goes ends on its own, whatever it takes, and queued tasks are dropped unrun.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>

#include "runtime/toolkit/TaskThread.h"

namespace {

// Runs for a while (longer than any shut-down deadline would allow), then records its end.
class SlowTask : public DuiVision::IBaseTask {
 public:
  SlowTask(std::atomic<int>& started, std::atomic<int>& finished, DWORD ms)
      : m_started(started), m_finished(finished), m_ms(ms) {}
  void TaskProcess() override {
    ++m_started;
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, m_ms);  // the time itself is what this task is about
    CloseHandle(never);
    ++m_finished;
  }

 private:
  std::atomic<int>& m_started;
  std::atomic<int>& m_finished;
  DWORD m_ms;
};

TEST(TaskThread, ATaskRunningAtShutDownEndsOnItsOwnAndQueuedOnesAreDropped) {
  std::atomic<int> started{0}, finished{0};
  auto begin = std::chrono::steady_clock::now();
  {
    TaskThread thread;
    thread.Queue(new SlowTask(started, finished, 10500));
    thread.Queue(new SlowTask(started, finished, 0));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (started == 0 && std::chrono::steady_clock::now() < deadline) SwitchToThread();
    ASSERT_EQ(started.load(), 1) << "the first task never started";
  }
  EXPECT_EQ(finished.load(), 1) << "the running task was cut off";
  EXPECT_EQ(started.load(), 1) << "a queued task ran after the stop";
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(10500));
}

}  // namespace
