// TaskThread: the toolkit's one worker thread; it runs queued tasks in order.
#pragma once

#include <deque>

#include "platform/toolkit/BaseTask.h"

class TaskThread {
 public:
  TaskThread();
  // Signals the thread and joins it once the task running now has ended; queued tasks are dropped.
  ~TaskThread();
  void Queue(DuiVision::IBaseTask* task);
  BOOL WaitIdle(DWORD timeoutMs);
  DWORD GetThreadId() const { return m_threadId; }

 private:
  static unsigned __stdcall Main(void* self);
  void Run();
  HANDLE m_thread = nullptr;
  DWORD m_threadId = 0;
  HANDLE m_event = nullptr;
  CRITICAL_SECTION m_cs;
  std::deque<DuiVision::IBaseTask*> m_queue;
  bool m_stop = false;
  bool m_busy = false;
};
