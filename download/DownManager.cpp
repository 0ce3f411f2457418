// The download manager: task table, monitor thread and deletion threads over the engine.
#include "download/DownManager.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/ModulePath.h"
#include "platform/OrvLog.h"
#include "platform/ThreadStack.h"

namespace {

struct DeletionParam {
  CDownManager* manager;
  XlTaskHandle task;
  HANDLE stop;  // the manager's, set by Uninit
};

// How long Uninit waits for the deletion threads, all together.
constexpr DWORD kDeletionJoinMs = 5000;

// Copies text into a zero-terminated field of room characters; false (field untouched) when
// the text with its terminator does not fit.
bool CopyField(wchar_t* field, size_t room, const wchar_t* text) {
  size_t n = wcslen(text);
  if (n >= room) return false;
  wmemcpy(field, text, n + 1);
  return true;
}

std::wstring FromAnsi(const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring wide(n - 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  return wide;
}

}  // namespace

int CDownManager::Init() {
  const std::wstring folder = vandrel::ExecutableFolder();
  // Only the engine beside the executable: a bare name would let the search order pick another.
  if (folder.empty()) {
    Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"程序所在目录无法读取，下载组件 xldl.dll 未加载");
    return 0;
  }
  const std::wstring libraryPath = folder + L"xldl.dll";
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  if (m_pDownWrapper) return 0;
  if (!m_pDefaultSaveDir) m_pDefaultSaveDir = new wchar_t[MAX_PATH]();
  try {
    m_pDownWrapper = new CDownWrapper(libraryPath.c_str());
  } catch (const wchar_t*) {
    return 0;
  }
  if (!CopyField(m_pDefaultSaveDir, MAX_PATH, folder.c_str())) m_pDefaultSaveDir[0] = L'\0';
  int result = m_pDownWrapper->XL_Init ? m_pDownWrapper->XL_Init() : 0;
  if (!m_hMonitorWake) m_hMonitorWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(m_hMonitorWake);
  if (!m_hDeletionStop) m_hDeletionStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(m_hDeletionStop);
  InterlockedExchange(&m_bRunning, 1);
  m_hMonitorThread = CreateThread(nullptr, 0, MonitorThreadProc, this, 0, nullptr);
  return result;
}

int CDownManager::Uninit() {
  // Outside the lock: the monitor takes it for each pass.
  InterlockedExchange(&m_bRunning, 0);
  if (m_hMonitorWake) SetEvent(m_hMonitorWake);
  if (m_hMonitorThread) {
    WaitForSingleObject(m_hMonitorThread, INFINITE);
    CloseHandle(m_hMonitorThread);
    m_hMonitorThread = nullptr;
  }
  JoinDeletionThreads();
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  if (!m_pDownWrapper) return 0;
  if (m_pDownWrapper->XL_UnInit) m_pDownWrapper->XL_UnInit();
  delete m_pDownWrapper;
  m_pDownWrapper = nullptr;
  // Handles of the unloaded engine mean nothing to a later one; waiting deletions end.
  m_TaskTable.clear();
  m_PendingDeletions.clear();
  return 1;
}

int CDownManager::SetSaveDir(const wchar_t* saveDir) {
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  if (!m_pDefaultSaveDir) return 0;
  if (saveDir && *saveDir) {
    CopyField(m_pDefaultSaveDir, MAX_PATH, saveDir);  // a folder that does not fit changes nothing
  } else {
    CopyField(m_pDefaultSaveDir, MAX_PATH, vandrel::ExecutableFolder().c_str());
  }
  return 0;
}

int CDownManager::SetSaveDirA(const char* saveDir) {
  if (!saveDir) return SetSaveDir(nullptr);
  return SetSaveDir(FromAnsi(saveDir).c_str());
}

XlTaskHandle CDownManager::CreateTask(const wchar_t* url, const wchar_t* fileName, const wchar_t* saveDir) {
  XlTaskRequest request;
  XlPrepareTaskRequest(&request);
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  if (!url || !fileName) return 0;
  if (!m_pDownWrapper) return 0;
  const wchar_t* folder = (saveDir && *saveDir) ? saveDir : m_pDefaultSaveDir;
  if (!folder || !*folder) return 0;
  if (!CopyField(request.saveDir, _countof(request.saveDir), folder) ||
      !CopyField(request.fileName, _countof(request.fileName), fileName) ||
      !CopyField(request.url, _countof(request.url), url)) {
    return 0;
  }
  XlTaskHandle task = m_pDownWrapper->XL_CreateTask ? m_pDownWrapper->XL_CreateTask(&request) : 0;
  if (task == 0) return 0;
  m_TaskTable[task] = folder;
  if (!m_pDownWrapper->XL_StartTask || !m_pDownWrapper->XL_StartTask(task)) {
    if (m_pDownWrapper->XL_DeleteTask) m_pDownWrapper->XL_DeleteTask(task);
    m_TaskTable.erase(task);
    return 0;
  }
  return task;
}

XlTaskHandle CDownManager::CreateTaskA(const char* url, const char* fileName, const char* saveDir) {
  if (!url || !fileName) return 0;
  const std::wstring wideUrl = FromAnsi(url);
  const std::wstring wideName = FromAnsi(fileName);
  const std::wstring wideDir = saveDir ? FromAnsi(saveDir) : std::wstring();
  return CreateTask(wideUrl.c_str(), wideName.c_str(), wideDir.c_str());
}

int CDownManager::QueryTaskInfo(XlTaskHandle task, XlTaskStatus* status) {
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  if (!m_pDownWrapper || !status || !m_pDownWrapper->XL_QueryTaskInfoEx) return 0;
  return m_pDownWrapper->XL_QueryTaskInfoEx(task, status) ? 1 : 0;
}

int CDownManager::StopTask(XlTaskHandle task) {
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  if (!m_pDownWrapper || !m_pDownWrapper->XL_StopTask) return 0;
  return m_pDownWrapper->XL_StopTask(task);
}

int CDownManager::StartTask(XlTaskHandle task) {
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  if (!m_pDownWrapper || !m_pDownWrapper->XL_StartTask) return 0;
  return m_pDownWrapper->XL_StartTask(task);
}

int CDownManager::DeleteTaskAsync(XlTaskHandle task) {
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  if (!m_hDeletionStop) m_hDeletionStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_hDeletionStop) return 0;
  // Threads that have ended give their handles back here; Uninit waits for the others.
  for (auto it = m_DeletionThreads.begin(); it != m_DeletionThreads.end();) {
    if (WaitForSingleObject(*it, 0) == WAIT_OBJECT_0) {
      CloseHandle(*it);
      it = m_DeletionThreads.erase(it);
    } else {
      ++it;
    }
  }
  auto* param = new DeletionParam{this, task, m_hDeletionStop};
  auto pending = m_PendingDeletions.insert(task);
  HANDLE thread = CreateThread(nullptr, 0, DeleteThreadProc, param, 0, nullptr);
  if (!thread) {
    m_PendingDeletions.erase(pending);
    delete param;
    return 0;
  }
  m_DeletionThreads.push_back(thread);
  return 1;
}

int CDownManager::PendingDeletions() const {
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  return static_cast<int>(m_PendingDeletions.size());
}

void CDownManager::JoinDeletionThreads() {
  std::vector<HANDLE> threads;
  {
    Poco::FastMutex::ScopedLock lock(g_DownLock);
    threads.swap(m_DeletionThreads);
  }
  if (m_hDeletionStop) SetEvent(m_hDeletionStop);
  // Outside the lock: each thread takes it once more on its way out.
  ULONGLONG deadline = GetTickCount64() + kDeletionJoinMs;
  for (HANDLE thread : threads) {
    ULONGLONG now = GetTickCount64();
    DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (WaitForSingleObject(thread, left) != WAIT_OBJECT_0)
      Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"下载任务删除线程未能按时结束");
    CloseHandle(thread);
  }
}

DWORD WINAPI CDownManager::MonitorThreadProc(LPVOID param) {
  vandrel::ReleaseUnusedStack();
  auto* self = static_cast<CDownManager*>(param);
  while (self->m_bRunning) {
    WaitForSingleObject(self->m_hMonitorWake, 1000);
    if (!self->m_bRunning) break;
    self->MonitorPass();
    InterlockedIncrement(&self->m_monitorPasses);
  }
  return 0;
}

void CDownManager::MonitorPass() {
  Poco::FastMutex::ScopedLock lock(g_DownLock);
  if (!m_pDownWrapper || m_TaskTable.empty() || !m_pDownWrapper->XL_QueryTaskInfoEx) return;
  std::vector<XlTaskHandle> tasks;
  tasks.reserve(m_TaskTable.size());
  for (const auto& entry : m_TaskTable) tasks.push_back(entry.first);
  for (XlTaskHandle task : tasks) {
    if (m_PendingDeletions.count(task)) continue;
    // A fresh record per task: a query the engine does not answer must not carry over the
    // state of the task queried before it.
    XlTaskStatus status;
    XlPrepareTaskStatus(&status);
    if (!m_pDownWrapper->XL_QueryTaskInfoEx(task, &status)) continue;
    if (status.state == XL_STATE_FINISHED) {
      m_TaskTable.erase(task);  // stays in the engine, where the pages still query it
    } else if (status.state == XL_STATE_FAILED) {
      DeleteTaskAndTempFile(task, status);
    }
  }
}

DWORD WINAPI CDownManager::DeleteThreadProc(LPVOID param) {
  vandrel::ReleaseUnusedStack();
  DeletionParam deletion = *static_cast<DeletionParam*>(param);
  delete static_cast<DeletionParam*>(param);
  // The lock is held only for each check, so the pages' queries go on meanwhile. Uninit's
  // signal ends the wait at once: the engine is about to go, and the deletion with it.
  while (WaitForSingleObject(deletion.stop, 1000) == WAIT_TIMEOUT) {
    Poco::FastMutex::ScopedLock lock(g_DownLock);
    if (deletion.manager->DeletionStep(deletion.task)) break;
  }
  return 0;
}

bool CDownManager::DeletionStep(XlTaskHandle task) {
  auto pending = m_PendingDeletions.find(task);
  if (pending == m_PendingDeletions.end()) return true;  // the engine was unloaded meanwhile
  if (!m_pDownWrapper) {
    m_PendingDeletions.erase(pending);
    return true;
  }
  XlTaskStatus status;
  XlPrepareTaskStatus(&status);
  if (m_pDownWrapper->XL_QueryTaskInfoEx) m_pDownWrapper->XL_QueryTaskInfoEx(task, &status);
  switch (status.state) {
    case XL_STATE_STOPPING:
    case XL_STATE_STARTING:
      return false;
    case XL_STATE_FAILED:
    case XL_STATE_STOPPED:
      if (m_TaskTable.count(task)) {
        DeleteTaskAndTempFile(task, status);
      } else if (m_pDownWrapper->XL_DeleteTask) {
        m_pDownWrapper->XL_DeleteTask(task);
      }
      break;
    default:
      break;  // downloading or finished: left alone
  }
  m_PendingDeletions.erase(pending);
  return true;
}

void CDownManager::DeleteTaskAndTempFile(XlTaskHandle task, const XlTaskStatus& status) {
  if (m_pDownWrapper->XL_DeleteTask) m_pDownWrapper->XL_DeleteTask(task);
  auto entry = m_TaskTable.find(task);
  if (entry == m_TaskTable.end()) return;
  XlTaskRequest request;
  XlPrepareTaskRequest(&request);
  wchar_t name[_countof(status.fileName)];
  memcpy(name, status.fileName, sizeof(name));
  name[_countof(name) - 1] = L'\0';
  if (name[0] && CopyField(request.fileName, _countof(request.fileName), name) &&
      CopyField(request.saveDir, _countof(request.saveDir), entry->second.c_str()) && m_pDownWrapper->XL_DelTempFile) {
    m_pDownWrapper->XL_DelTempFile(&request);
  }
  m_TaskTable.erase(entry);
}
