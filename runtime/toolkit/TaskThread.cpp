// TaskThread: a queue under a critical section and an auto-reset event.
#include "TaskThread.h"

#include <objbase.h>
#include <process.h>

#include "platform/ThreadStack.h"

TaskThread::TaskThread() {
  InitializeCriticalSection(&m_cs);
  m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  unsigned id = 0;
  m_thread = (HANDLE)_beginthreadex(nullptr, 0, &TaskThread::Main, this, 0, &id);
  m_threadId = id;
}

TaskThread::~TaskThread() {
  EnterCriticalSection(&m_cs);
  m_stop = true;
  LeaveCriticalSection(&m_cs);
  SetEvent(m_event);
  if (m_thread) {
    // The signal above, then a join: the task running now ends on its own. A thread killed
    // part-way would leave its locks held and its objects half-made for the rest of the process.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  for (auto* t : m_queue) delete t;
  CloseHandle(m_event);
  DeleteCriticalSection(&m_cs);
}

void TaskThread::Queue(DuiVision::IBaseTask* task) {
  if (!task) return;
  EnterCriticalSection(&m_cs);
  bool accepted = !m_stop;
  if (accepted) m_queue.push_back(task);
  LeaveCriticalSection(&m_cs);
  if (accepted)
    SetEvent(m_event);
  else
    delete task;
}

BOOL TaskThread::WaitIdle(DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    EnterCriticalSection(&m_cs);
    bool idle = m_queue.empty() && !m_busy;
    LeaveCriticalSection(&m_cs);
    if (idle) return TRUE;
    if (GetTickCount() - start > timeoutMs) return FALSE;
    Sleep(5);
  }
}

unsigned __stdcall TaskThread::Main(void* self) {
  vandrel::ReleaseUnusedStack();
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  static_cast<TaskThread*>(self)->Run();
  if (SUCCEEDED(hr)) CoUninitialize();
  return 0;
}

void TaskThread::Run() {
  for (;;) {
    DuiVision::IBaseTask* task = nullptr;
    EnterCriticalSection(&m_cs);
    if (m_stop) {
      LeaveCriticalSection(&m_cs);
      return;
    }
    if (!m_queue.empty()) {
      task = m_queue.front();
      m_queue.pop_front();
      m_busy = true;
    }
    LeaveCriticalSection(&m_cs);
    if (!task) {
      WaitForSingleObject(m_event, INFINITE);
      continue;
    }
    task->TaskProcess();
    delete task;
    EnterCriticalSection(&m_cs);
    m_busy = false;
    LeaveCriticalSection(&m_cs);
  }
}
