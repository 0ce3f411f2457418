// Downloads one URL with the engine and prints how long it took and the process's peak
// memory. Used by bench.sh; not a test.
//   xldl_bench.exe URL FOLDER FILENAME
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

#include <cstdio>
#include <string>

#include "download/DownWrapper.h"

// Exit codes tell the outcomes apart: 0 finished, 1 download failed, 2 wrong arguments, 3 engine
// not initialised, 4 task not created or started, 5 a wide string thrown.
int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    fwprintf(stderr, L"usage: xldl_bench URL FOLDER FILENAME\n");
    return 2;
  }
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  // Keeps the path through its last backslash, so the library is named in the program's own
  // folder, whatever the current directory is.
  folder = folder.substr(0, folder.find_last_of(L'\\') + 1);
  try {
    CDownWrapper engine((folder + L"xldl.dll").c_str());
    if (!engine.XL_Init || !engine.XL_Init()) return 3;
    XlTaskRequest request;
    XlPrepareTaskRequest(&request);
    // Each copy stops one short of its array, so the last element stays as XlPrepareTaskRequest
    // left it. Longer arguments are cut.
    wcsncpy(request.url, argv[1], _countof(request.url) - 1);
    wcsncpy(request.saveDir, argv[2], _countof(request.saveDir) - 1);
    wcsncpy(request.fileName, argv[3], _countof(request.fileName) - 1);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    // Creating the task counts towards the time; loading and initialising the engine does not.
    QueryPerformanceCounter(&start);
    XlTaskHandle task = engine.XL_CreateTask(&request);
    if (!task || !engine.XL_StartTask(task)) return 4;
    XlTaskStatus status;
    // Only a finished or failed state ends the loop. The 20 ms sleep limits how finely the end is
    // timed.
    for (;;) {
      XlPrepareTaskStatus(&status);
      engine.XL_QueryTaskInfoEx(task, &status);
      if (status.state == XL_STATE_FINISHED || status.state == XL_STATE_FAILED) break;
      Sleep(20);
    }
    QueryPerformanceCounter(&end);
    // Read before XL_UnInit. Both peaks cover the process's whole life so far, not just the
    // download.
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory));
    engine.XL_UnInit();
    double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    printf("state=%d seconds=%.3f peak_working_set_mib=%.1f peak_pagefile_mib=%.1f\n", status.state, seconds,
           memory.PeakWorkingSetSize / 1048576.0, memory.PeakPagefileUsage / 1048576.0);
    return status.state == XL_STATE_FINISHED ? 0 : 1;
  } catch (const wchar_t* error) {
    fwprintf(stderr, L"%ls\n", error);
    return 5;
  }
}
