// One download task of the engine: a run thread that probes the server, splits what is left
// of the file among up to four connections (stealing work from the slowest when one is
// done), writes into a preallocated temporary file, keeps the resume side file current and
// renames the file into place when every byte is there.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/XlDownload.h"
#include "runtime/xldl/HttpRequest.h"
#include "runtime/xldl/ResumeFile.h"

class ChunkWriter;
class SpeedLimiter;

struct TaskSettings {
  std::wstring userAgent;
  std::wstring proxy;  // empty: the user's system settings
  SpeedLimiter* limiter = nullptr;
};

class DownloadTask {
 public:
  DownloadTask(XlTaskHandle handle, std::wstring url, std::wstring folder, std::wstring fileName);
  ~DownloadTask();  // stops and waits for the run thread
  DownloadTask(const DownloadTask&) = delete;
  DownloadTask& operator=(const DownloadTask&) = delete;

  XlTaskHandle Handle() const { return m_handle; }
  const std::wstring& FileName() const { return m_fileName; }
  const std::wstring& TargetPath() const { return m_targetPath; }
  int State() const { return m_state.load(); }
  bool IsActive() const;  // downloading or stopping: its files are in use
  float Progress();

  // Starts or resumes; true when the task runs (or has finished) afterwards.
  bool Start(const TaskSettings& settings);
  // Asks the run thread to stop; returns at once. The state goes 5, then 2.
  void Stop();
  void Join();

  static std::wstring TempPathFor(const std::wstring& targetPath) { return targetPath + L".vdpart"; }
  static std::wstring ResumePathFor(const std::wstring& targetPath) { return targetPath + L".vdpart.resume"; }

 private:
  enum class Outcome { Done, Stopped, Failed, Restart };
  enum class FetchResult { Completed, More, Stopped, Retry, Restart, Fatal };
  struct Segment {
    int64_t cur = 0;
    int64_t end = 0;
    bool owned = false;
    int64_t requested = 0;  // where the range of the owner's current request ends
  };

  // The ranges as up to maxPieces pieces of at least kMinSegment, halving the largest each time.
  static std::vector<Segment> SplitRanges(const ByteRanges& ranges, size_t maxPieces);
  void Run(TaskSettings settings);
  Outcome RunOnce(const TaskSettings& settings, bool allowResume);
  void Worker(size_t firstSegment, InternetHandle preopened, const TaskSettings& settings);
  FetchResult FetchSegment(size_t index, InternetHandle& preopened, const TaskSettings& settings, ChunkWriter& writer,
                           bool* progressed);
  int AcquireSegment();  // -1 when nothing is left to take
  // Where the part of the segment that no request in flight covers starts.
  static int64_t FreeFrom(const Segment& segment);
  bool ShouldQuit() const { return m_stop.load() || m_abort.load() != 0; }
  void Abort(Outcome outcome);
  void CloseActiveRequests();
  void TrackRequest(HINTERNET request);
  bool UntrackRequest(HINTERNET request);  // false when Stop closed it already
  bool WaitBackoff(int failures);          // false when the task should quit instead
  void SaveResume();                       // under no lock; takes m_mutex
  std::wstring IfRangeHeader() const;

  const XlTaskHandle m_handle;
  const std::wstring m_url;
  const std::wstring m_folder;
  const std::wstring m_fileName;
  const std::wstring m_targetPath;

  std::mutex m_controlMutex;  // Start, Stop and Join
  std::thread m_thread;
  std::atomic<int> m_state{XL_STATE_STOPPED};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_abort{0};  // an Outcome + 1 once a connection gave up on the run

  // State of the current run, guarded by m_mutex.
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<Segment> m_segments;
  std::vector<HINTERNET> m_activeRequests;
  ResumeFile m_resume;  // url, size and validators of the current run; done before it
  int64_t m_doneBeforeSegments = 0;
  bool m_rangesSupported = false;
  int m_workersRunning = 0;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  HINTERNET m_session = nullptr;
};
