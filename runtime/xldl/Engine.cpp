// Task table and settings of the engine; every entry point lands here.
#include "runtime/xldl/Engine.h"

#include "runtime/xldl/FileNameRules.h"
#include "runtime/xldl/HttpRequest.h"

// Keeps a table from handles to shared DownloadTask objects and passes each call on a handle to
// the task found there. One mutex guards the table, the list of deleted tasks, the initialised
// flag, the proxy and the user agent. A deleted task leaves the table at once but waits on the
// second list while its run winds down, because that run still uses its files. CreateTask works
// only between Init and UnInit.
Engine& Engine::Instance() {
  static Engine engine;
  return engine;
}

bool Engine::Init() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_initialised = true;
  return true;
}

// Takes the tasks out under the lock but stops and joins them outside it, so that other calls do
// not wait for the run threads. With the flag cleared first, CreateTask adds nothing to the
// emptied table.
bool Engine::UnInit() {
  std::vector<std::shared_ptr<DownloadTask>> all;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised) return false;
    m_initialised = false;
    for (auto& entry : m_tasks) all.push_back(entry.second);
    all.insert(all.end(), m_deleted.begin(), m_deleted.end());
    m_tasks.clear();
    m_deleted.clear();
  }
  // Stop them all first so that their connections wind down together.
  for (auto& task : all) task->Stop();
  for (auto& task : all) task->Join();
  return true;
}

XlTaskHandle Engine::CreateTask(const XlTaskRequest& request) {
  std::wstring url, secondUrl, fileName, folder;
  if (!ReadField(request.url, _countof(request.url), &url) ||
      !ReadField(request.secondUrl, _countof(request.secondUrl), &secondUrl) ||
      !ReadField(request.fileName, _countof(request.fileName), &fileName) ||
      !ReadField(request.saveDir, _countof(request.saveDir), &folder)) {
    return 0;
  }
  if (!IsHttpUrl(url) || !IsPlainFileName(fileName) || folder.empty()) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_initialised) return 0;
  // Frees tasks whose run has ended since the last deletion.
  ReapDeletedTasks();
  // Handles in use are skipped: with the counter at 7 and tasks 7 and 8 in the table, the new one
  // gets 9. A counter at zero or below moves on to 1, so 0 stays free to mean failure.
  XlTaskHandle handle = m_nextHandle;
  while (handle <= 0 || m_tasks.count(handle)) handle = handle <= 0 ? 1 : handle + 1;
  m_nextHandle = handle + 1;
  m_tasks[handle] = std::make_shared<DownloadTask>(handle, url, folder, fileName);
  return handle;
}

// Does not wait for a running task: it turns to stopping and stays listed until a later reap. One
// that is not active is freed by the reap below. Its files stay on disk.
bool Engine::DeleteTask(XlTaskHandle task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_tasks.find(task);
  if (it == m_tasks.end()) return false;
  std::shared_ptr<DownloadTask> deleted = it->second;
  m_tasks.erase(it);
  deleted->Stop();
  m_deleted.push_back(deleted);
  ReapDeletedTasks();
  return true;
}

bool Engine::StartTask(XlTaskHandle task) {
  // The check and the start under one lock: two tasks on one target file started at the same
  // moment would otherwise both pass the check, and two runs on one temporary file corrupt it.
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<DownloadTask> found;
  {
    auto it = m_tasks.find(task);
    if (it == m_tasks.end()) return false;
    found = it->second;
    for (auto& entry : m_tasks) {
      // The task itself is left out, so starting one that already runs reaches Start, which
      // returns true. Paths are compared without regard to case.
      if (entry.second != found && entry.second->IsActive() &&
          CompareStringOrdinal(entry.second->TargetPath().c_str(), -1, found->TargetPath().c_str(), -1, TRUE) ==
              CSTR_EQUAL) {
        return false;
      }
    }
    // A deleted task that is still stopping may yet write to the same temporary file.
    for (auto& deleted : m_deleted) {
      if (deleted->IsActive() && CompareStringOrdinal(deleted->TargetPath().c_str(), -1, found->TargetPath().c_str(),
                                                      -1, TRUE) == CSTR_EQUAL) {
        return false;
      }
    }
  }
  return found->Start(Settings());
}

bool Engine::StopTask(XlTaskHandle task) {
  // The shared pointer keeps the task alive if another thread deletes it meanwhile.
  std::shared_ptr<DownloadTask> found = Find(task);
  if (!found) return false;
  found->Stop();
  return true;
}

bool Engine::QueryTask(XlTaskHandle task, XlTaskStatus* status) {
  std::shared_ptr<DownloadTask> found = Find(task);
  if (!found) return false;
  XlTaskStatus filled;
  XlPrepareTaskStatus(&filled);
  // State and progress are two separate reads, so a run that ends between them can show as
  // downloading with progress 1.
  filled.state = found->State();
  filled.progress = found->Progress();
  const std::wstring& name = found->FileName();
  size_t n = std::min(name.size(), _countof(filled.fileName) - 1);
  memcpy(filled.fileName, name.data(), n * sizeof(wchar_t));
  *status = filled;
  return true;
}

// Goes by path, not handle, so it also removes what no task in the table knows of.
bool Engine::DeleteTempFile(const XlTaskRequest& request) {
  std::wstring fileName, folder;
  if (!ReadField(request.fileName, _countof(request.fileName), &fileName) ||
      !ReadField(request.saveDir, _countof(request.saveDir), &folder) || !IsPlainFileName(fileName) || folder.empty()) {
    return false;
  }
  const std::wstring target = JoinPath(folder, fileName);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto inUse = [&target](const std::shared_ptr<DownloadTask>& task) {
      return task->IsActive() &&
             CompareStringOrdinal(task->TargetPath().c_str(), -1, target.c_str(), -1, TRUE) == CSTR_EQUAL;
    };
    for (auto& entry : m_tasks) {
      if (inUse(entry.second)) return false;
    }
    for (auto& deleted : m_deleted) {
      if (inUse(deleted)) return false;
    }
  }
  const std::wstring temp = DownloadTask::TempPathFor(target);
  const std::wstring resume = DownloadTask::ResumePathFor(target);
  DeleteFileW(temp.c_str());
  DeleteFileW(resume.c_str());
  DeleteFileW((resume + L".new").c_str());  // left by a run that ended while saving
  // Success means both files are absent, so it is also true when there were none.
  return GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES &&
         GetFileAttributesW(resume.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Null counts as empty, which selects the user's system settings. A run already started keeps its
// own copy.
bool Engine::SetProxy(const wchar_t* proxy) {
  std::wstring text = proxy ? proxy : L"";
  for (wchar_t c : text) {
    if (c <= 32 || c == 127) return false;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_proxy = text;
  return true;
}

bool Engine::SetUserAgent(const wchar_t* userAgent) {
  if (!userAgent || !*userAgent) return false;
  std::wstring text = userAgent;
  for (wchar_t c : text) {
    if (c < 32 || c == 127) return false;  // would end the header line
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_userAgent = text;
  return true;
}

bool Engine::GetFileSize(const wchar_t* url, LONGLONG* size) {
  if (!url || !size || !IsHttpUrl(url)) return false;
  TaskSettings settings;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    settings = Settings();
  }
  InternetHandle session = OpenSession(settings.userAgent, settings.proxy);
  if (!session) return false;
  DWORD error = 0;
  // One byte is enough: a 206 with "bytes 0-0/5000" gives 5000. A server that ignores the range
  // answers 200, and its content length is used.
  InternetHandle request = OpenUrl(session.Get(), url, L"Range: bytes=0-0\r\n", &error);
  if (!request) return false;
  HttpResponse response = ReadResponse(request.Get());
  if (response.status == 206 && response.hasContentRange && response.rangeTotal >= 0) {
    *size = response.rangeTotal;
    return true;
  }
  if (response.status == 200 && response.contentLength >= 0) {
    *size = response.contentLength;
    return true;
  }
  return false;
}

std::shared_ptr<DownloadTask> Engine::Find(XlTaskHandle task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_tasks.find(task);
  return it == m_tasks.end() ? nullptr : it->second;
}

// The caller holds m_mutex. An inactive task has set its final state as the last step of its run,
// so Join hardly waits.
void Engine::ReapDeletedTasks() {
  for (auto it = m_deleted.begin(); it != m_deleted.end();) {
    if (!(*it)->IsActive()) {
      (*it)->Join();
      it = m_deleted.erase(it);
    } else {
      ++it;
    }
  }
}

// Takes no lock, so the caller must hold m_mutex. The strings are copies, but the limiter is
// shared by all tasks.
TaskSettings Engine::Settings() {
  TaskSettings settings;
  settings.userAgent = m_userAgent;
  settings.proxy = m_proxy;
  settings.limiter = &m_limiter;
  return settings;
}
