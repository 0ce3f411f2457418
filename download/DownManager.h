// The program's one download manager over the download engine: creates and starts tasks,
// answers the pages' status queries, and runs a monitor thread that drops finished tasks from
// its table and deletes failed ones with their temporary files. g_DownLock guards every call.
#pragma once

#include <Poco/Mutex.h>
#include <windows.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "download/DownWrapper.h"
#include "platform/XlDownload.h"

class CDownManager {
 public:
  CDownManager() = default;
  ~CDownManager() = default;
  CDownManager(const CDownManager&) = delete;
  CDownManager& operator=(const CDownManager&) = delete;

  // Loads xldl.dll from the executable's folder, initialises it and starts the monitor thread.
  // XL_Init's result; 0 when an engine is loaded already or the library cannot be loaded.
  int Init();
  // Stops the monitor thread, uninitialises and unloads the engine. 1, or 0 without an engine.
  int Uninit();
  // Default save folder: the given one, or the executable's folder for null or empty text.
  // Before Init (and for a folder of 260 characters or more) nothing changes. Return 0.
  int SetSaveDir(const wchar_t* saveDir);
  int SetSaveDirA(const char* saveDir);  // ANSI code page
  // Creates and starts a task; null or empty saveDir means the default save folder.
  // The task handle, or 0.
  XlTaskHandle CreateTask(const wchar_t* url, const wchar_t* fileName, const wchar_t* saveDir);
  XlTaskHandle CreateTaskA(const char* url, const char* fileName, const char* saveDir);  // ANSI
  // Fills status (prepared by the caller with XlPrepareTaskStatus). 1 when the engine answered;
  // 0 without an engine, for a null status or a task the engine does not know.
  int QueryTaskInfo(XlTaskHandle task, XlTaskStatus* status);
  int StartTask(XlTaskHandle task);  // resumes a stopped task
  int StopTask(XlTaskHandle task);
  // Starts a thread that waits for the (stopped) task to settle, then deletes it and its
  // temporary file. 1 when the thread was created. Uninit ends and waits for these threads.
  int DeleteTaskAsync(XlTaskHandle task);
  // Deletions whose threads still wait, and passes the monitor has made: what tests wait on.
  int PendingDeletions() const;
  unsigned MonitorPasses() const { return static_cast<unsigned>(m_monitorPasses); }

  // The loaded engine, or null. Callers that use its entry points directly (downloads started
  // by web pages) do so on the UI thread, between Init and Uninit.
  CDownWrapper* GetDownWrapper() const { return m_pDownWrapper; }

 private:
  static DWORD WINAPI MonitorThreadProc(LPVOID param);
  static DWORD WINAPI DeleteThreadProc(LPVOID param);
  void MonitorPass();
  // One check of a pending deletion; true when the deletion thread is done.
  bool DeletionStep(XlTaskHandle task);
  // XL_DeleteTask, then XL_DelTempFile for the file of status in the task's folder from the
  // table, then removal from the table. Called with g_DownLock held.
  void DeleteTaskAndTempFile(XlTaskHandle task, const XlTaskStatus& status);
  // Signals the deletion threads and waits for them (with a deadline); outside g_DownLock.
  void JoinDeletionThreads();

  CDownWrapper* m_pDownWrapper = nullptr;
  std::unordered_map<int, std::wstring> m_TaskTable;  // task handle -> save folder
  wchar_t* m_pDefaultSaveDir = nullptr;               // 260 characters, allocated by Init
  HANDLE m_hMonitorThread = nullptr;
  volatile LONG m_bRunning = 0;
  HANDLE m_hMonitorWake = nullptr;  // set by Uninit so that the monitor ends without its wait
  // Tasks whose deletion threads are still waiting; the monitor leaves them alone.
  std::unordered_multiset<int> m_PendingDeletions;
  std::vector<HANDLE> m_DeletionThreads;  // not yet seen to end
  HANDLE m_hDeletionStop = nullptr;       // set by Uninit
  volatile LONG m_monitorPasses = 0;
};

extern Poco::FastMutex g_DownLock;
extern CDownManager g_DownManager;
