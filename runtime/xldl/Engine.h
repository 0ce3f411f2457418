// The engine behind the exported entry points: the task table, the settings every new run
// takes (user agent, proxy) and the shared speed limit.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/XlDownload.h"
#include "runtime/xldl/DownloadTask.h"
#include "runtime/xldl/SpeedLimiter.h"

class Engine {
 public:
  static Engine& Instance();

  bool Init();
  bool UnInit();  // stops every task and waits for their threads
  XlTaskHandle CreateTask(const XlTaskRequest& request);
  bool DeleteTask(XlTaskHandle task);
  bool StartTask(XlTaskHandle task);
  bool StopTask(XlTaskHandle task);
  bool QueryTask(XlTaskHandle task, XlTaskStatus* status);
  bool DeleteTempFile(const XlTaskRequest& request);
  void SetSpeedLimit(int kibPerSecond) { m_limiter.SetLimit(static_cast<int64_t>(kibPerSecond) * 1024); }
  bool SetProxy(const wchar_t* proxy);
  bool SetUserAgent(const wchar_t* userAgent);
  bool GetFileSize(const wchar_t* url, LONGLONG* size);

 private:
  std::shared_ptr<DownloadTask> Find(XlTaskHandle task);
  void ReapDeletedTasks();  // joins deleted tasks whose runs have ended; m_mutex held
  TaskSettings Settings();

  std::mutex m_mutex;
  bool m_initialised = false;
  XlTaskHandle m_nextHandle = 1;
  std::map<XlTaskHandle, std::shared_ptr<DownloadTask>> m_tasks;
  std::vector<std::shared_ptr<DownloadTask>> m_deleted;  // still stopping
  std::wstring m_userAgent = L"Mozilla/5.0 (Windows NT 6.1) Vandrel-xldl/1.0";
  std::wstring m_proxy;
  SpeedLimiter m_limiter;
};
