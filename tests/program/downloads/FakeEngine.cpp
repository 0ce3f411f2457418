// The download list tests' xldl.dll: tasks whose state and progress the test sets, so that a
// test decides what each poll of the page sees. Exported by plain names, as the engine is.
#include <windows.h>

#include <map>

#include "platform/XlDownload.h"

namespace {

struct FakeTask {
  int state = XL_STATE_STOPPED;
  float progress = 0.0f;
};

CRITICAL_SECTION g_lock;  // the download manager's monitor thread queries too
std::map<XlTaskHandle, FakeTask> g_tasks;
XlTaskHandle g_next = 1;

struct Locked {
  Locked() { EnterCriticalSection(&g_lock); }
  ~Locked() { LeaveCriticalSection(&g_lock); }
};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_lock);
  return TRUE;
}

extern "C" {

__declspec(dllexport) BOOL WINAPI XL_Init() { return TRUE; }
__declspec(dllexport) BOOL WINAPI XL_UnInit() { return TRUE; }

__declspec(dllexport) XlTaskHandle WINAPI XL_CreateTask(const XlTaskRequest*) {
  Locked lock;
  XlTaskHandle task = g_next++;
  g_tasks[task] = FakeTask{};
  return task;
}

__declspec(dllexport) BOOL WINAPI XL_StartTask(XlTaskHandle task) {
  Locked lock;
  return g_tasks.count(task) ? TRUE : FALSE;
}

__declspec(dllexport) BOOL WINAPI XL_StopTask(XlTaskHandle task) {
  Locked lock;
  return g_tasks.count(task) ? TRUE : FALSE;
}

__declspec(dllexport) BOOL WINAPI XL_DeleteTask(XlTaskHandle task) {
  Locked lock;
  return g_tasks.erase(task) ? TRUE : FALSE;
}

// A task the engine does not know leaves the record as the caller prepared it.
__declspec(dllexport) BOOL WINAPI XL_QueryTaskInfoEx(XlTaskHandle task, XlTaskStatus* status) {
  Locked lock;
  auto it = g_tasks.find(task);
  if (it == g_tasks.end() || !status) return FALSE;
  status->state = it->second.state;
  status->progress = it->second.progress;
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI XL_QueryTaskInfo(XlTaskHandle task, XlTaskStatus* status) {
  return XL_QueryTaskInfoEx(task, status);
}

__declspec(dllexport) BOOL WINAPI XL_DelTempFile(const XlTaskRequest*) { return TRUE; }

// The test's side.
__declspec(dllexport) XlTaskHandle __cdecl FakeAddTask(int state, float progress) {
  Locked lock;
  XlTaskHandle task = g_next++;
  g_tasks[task] = FakeTask{state, progress};
  return task;
}

__declspec(dllexport) void __cdecl FakeSetTask(XlTaskHandle task, int state, float progress) {
  Locked lock;
  g_tasks[task] = FakeTask{state, progress};
}

__declspec(dllexport) void __cdecl FakeReset() {
  Locked lock;
  g_tasks.clear();
}
}
