// The run of a download task: probe, connections with work stealing, resume bookkeeping.
#include "runtime/xldl/DownloadTask.h"

#include <algorithm>
#include <cinttypes>

#include "platform/ThreadStack.h"
#include "runtime/xldl/ChunkWriter.h"
#include "runtime/xldl/FileNameRules.h"
#include "runtime/xldl/SpeedLimiter.h"

namespace {

const int kMaxConnections = 4;
const int64_t kMinSegment = 256 * 1024;  // a connection gets at least this much to do
const int64_t kMinSteal = 128 * 1024;    // a running segment is split only when it has 2x left
// What one InternetReadFile is asked for. A read returns once it has all it asked for, so a
// request's reads start small and double while they come back full at once, up to 1 MiB
// (each read is a round trip to the Wine server: reads of 1 MiB cost it half the time reads
// of 256 KiB do), and halve when one takes long: on a slow link progress, the resume file
// and a stop do not wait for a large read.
const DWORD kMinReadBytes = 64 * 1024;
const DWORD kMaxReadBytes = 1024 * 1024;
const ULONGLONG kQuickReadMs = 50;
const ULONGLONG kSlowReadMs = 250;
const int kMaxRetries = 6;   // consecutive failures of one connection without progress
const int kMaxRestarts = 3;  // runs from zero after the file changed on the server
const int64_t kUnknownEnd = INT64_MAX;
const int64_t kProbeBytes = 1024 * 1024;  // what the first request of a new download asks for
// The most one request of several connections asks for. A connection that runs out of work
// takes half of what another has not asked for yet, never a part of a request in flight (the
// server would already be sending it); so the last requests bound how long the others idle.
const int64_t kMaxRequestBytes = 16 * 1024 * 1024;

std::wstring Decimal(int64_t value) {
  wchar_t text[32];
  swprintf(text, 32, L"%" PRId64, value);
  return text;
}

bool IsTransientStatus(DWORD status) { return status >= 500 || status == 408 || status == 429; }

bool EnsureFolder(const std::wstring& folder) {
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == L'\\' || folder[i] == L'/') {
      std::wstring prefix = folder.substr(0, i);
      if (prefix.size() <= 2 && prefix.back() == L':') continue;  // "C:"
      CreateDirectoryW(prefix.c_str(), nullptr);
    }
  }
  attributes = GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

DownloadTask::DownloadTask(XlTaskHandle handle, std::wstring url, std::wstring folder, std::wstring fileName)
    : m_handle(handle),
      m_url(std::move(url)),
      m_folder(std::move(folder)),
      m_fileName(std::move(fileName)),
      m_targetPath(JoinPath(m_folder, m_fileName)) {}

DownloadTask::~DownloadTask() {
  Stop();
  Join();
}

bool DownloadTask::IsActive() const {
  int state = m_state.load();
  return state == XL_STATE_DOWNLOADING || state == XL_STATE_STOPPING;
}

float DownloadTask::Progress() {
  if (m_state.load() == XL_STATE_FINISHED) return 1.0f;
  std::lock_guard<std::mutex> lock(m_mutex);
  int64_t size = m_resume.size;
  if (size <= 0) return 0.0f;
  int64_t done = m_doneBeforeSegments;
  if (!m_segments.empty()) {
    int64_t left = 0;
    for (const Segment& s : m_segments) left += std::max<int64_t>(0, std::min(s.end, size) - s.cur);
    done = size - left;
  }
  return std::clamp(static_cast<float>(static_cast<double>(done) / static_cast<double>(size)), 0.0f, 1.0f);
}

bool DownloadTask::Start(const TaskSettings& settings) {
  std::lock_guard<std::mutex> control(m_controlMutex);
  int state = m_state.load();
  if (state == XL_STATE_DOWNLOADING || state == XL_STATE_FINISHED) return true;
  if (state == XL_STATE_STOPPING) return false;
  if (m_thread.joinable()) m_thread.join();  // the previous run has ended
  m_stop = false;
  m_abort = 0;
  m_state = XL_STATE_DOWNLOADING;
  try {
    m_thread = std::thread(&DownloadTask::Run, this, settings);
  } catch (...) {
    m_state = XL_STATE_FAILED;
    return false;
  }
  return true;
}

void DownloadTask::Stop() {
  int expected = XL_STATE_DOWNLOADING;
  m_state.compare_exchange_strong(expected, XL_STATE_STOPPING);
  m_stop = true;
  CloseActiveRequests();
}

void DownloadTask::Join() {
  std::lock_guard<std::mutex> control(m_controlMutex);
  if (m_thread.joinable()) m_thread.join();
}

void DownloadTask::Abort(Outcome outcome) {
  int expected = 0;
  m_abort.compare_exchange_strong(expected, static_cast<int>(outcome) + 1);
  CloseActiveRequests();
}

void DownloadTask::CloseActiveRequests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Closing a request handle is how WinINet cancels a blocking read on it.
  for (HINTERNET request : m_activeRequests) InternetCloseHandle(request);
  m_activeRequests.clear();
  m_wake.notify_all();
}

void DownloadTask::TrackRequest(HINTERNET request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_activeRequests.push_back(request);
}

bool DownloadTask::UntrackRequest(HINTERNET request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = std::find(m_activeRequests.begin(), m_activeRequests.end(), request);
  if (it == m_activeRequests.end()) return false;
  m_activeRequests.erase(it);
  return true;
}

bool DownloadTask::WaitBackoff(int failures) {
  DWORD ms = std::min<DWORD>(4000, 250u << std::min(failures, 5));
  std::unique_lock<std::mutex> lock(m_mutex);
  m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ShouldQuit(); });
  return !ShouldQuit();
}

std::wstring DownloadTask::IfRangeHeader() const {
  // A strong ETag, else the date; a weak ETag cannot guard a byte range.
  if (!m_resume.etag.empty() && m_resume.etag.compare(0, 2, L"W/") != 0) return L"If-Range: " + m_resume.etag + L"\r\n";
  if (!m_resume.lastModified.empty()) return L"If-Range: " + m_resume.lastModified + L"\r\n";
  return std::wstring();
}

void DownloadTask::SaveResume() {
  ResumeFile snapshot;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_rangesSupported || m_resume.size < 0 || m_segments.empty()) return;
    snapshot = m_resume;
    ByteRanges left;
    for (const Segment& s : m_segments) {
      if (s.cur < s.end) left.emplace_back(s.cur, s.end);
    }
    left = ResumeFile::Normalize(left, snapshot.size);
    snapshot.done.clear();
    int64_t at = 0;
    for (auto& r : left) {
      if (r.first > at) snapshot.done.emplace_back(at, r.first);
      at = r.second;
    }
    if (snapshot.size > at) snapshot.done.emplace_back(at, snapshot.size);
  }
  snapshot.Save(ResumePathFor(m_targetPath));
}

void DownloadTask::Run(TaskSettings settings) {
  vandrel::ReleaseUnusedStack();
  Outcome outcome = Outcome::Failed;
  bool allowResume = true;
  for (int restarts = 0;; ++restarts) {
    outcome = RunOnce(settings, allowResume);
    if (outcome != Outcome::Restart) break;
    if (restarts >= kMaxRestarts || m_stop.load()) {
      outcome = m_stop.load() ? Outcome::Stopped : Outcome::Failed;
      break;
    }
    allowResume = false;  // the server's file is not the one the temporary file holds
  }
  // The last thing the run does: a reader that sees 1, 2 or 4 may delete or rename the files.
  if (outcome == Outcome::Done) {
    m_state = XL_STATE_FINISHED;
  } else {
    m_state = m_stop.load() ? XL_STATE_STOPPED : XL_STATE_FAILED;
  }
}

DownloadTask::Outcome DownloadTask::RunOnce(const TaskSettings& settings, bool allowResume) {
  const std::wstring tempPath = TempPathFor(m_targetPath);
  const std::wstring resumePath = ResumePathFor(m_targetPath);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_segments.clear();
    m_resume = ResumeFile();
    m_doneBeforeSegments = 0;
    m_rangesSupported = false;
  }
  m_abort = 0;
  if (!EnsureFolder(m_folder)) return Outcome::Failed;
  InternetHandle session = OpenSession(settings.userAgent, settings.proxy);
  if (!session) return Outcome::Failed;

  ResumeFile resume;
  // An empty file has nothing to resume: it is asked for again.
  bool resuming = allowResume && resume.Load(resumePath) && resume.url == m_url && resume.size > 0 &&
                  FileSize(tempPath) == resume.size;
  if (!resuming) {
    DeleteFileW(tempPath.c_str());
    DeleteFileW(resumePath.c_str());
    resume = ResumeFile();
    resume.url = m_url;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resume = resume;
    m_doneBeforeSegments = resuming ? resume.DoneBytes() : 0;
  }
  InternetHandle probe;
  bool ranges = resuming;  // a resume file is only written for a server that serves ranges
  int64_t size = resume.size;
  // What is left, as the pieces the connections start on; the probe's piece comes first.
  std::vector<Segment> segments;
  if (resuming) {
    segments = SplitRanges(resume.Remaining(), kMaxConnections);
    // Nothing left (killed between the last save and the rename): the last byte is asked for
    // again, so that the server's answer confirms size and validators before the file is put
    // in place.
    if (segments.empty()) segments.push_back({resume.size - 1, resume.size, false});
  }

  {
    // The probe asks for the start of the first piece (the first MiB of a new download). Its
    // answer tells whether the server serves ranges, the file's size and validators; its body
    // feeds the first connection.
    const int64_t probeStart = resuming ? segments.front().cur : 0;
    const int64_t probeEnd = resuming ? std::min(segments.front().end, probeStart + kMaxRequestBytes) : kProbeBytes;
    bool sendRange = true;
    for (int failures = 0;;) {
      std::wstring headers;
      if (sendRange) headers = L"Range: bytes=" + Decimal(probeStart) + L"-" + Decimal(probeEnd - 1) + L"\r\n";
      if (resuming) headers += IfRangeHeader();
      DWORD error = 0;
      probe = OpenUrl(session.Get(), m_url, headers, &error);
      if (m_stop.load()) return Outcome::Stopped;
      HttpResponse response;
      if (probe) response = ReadResponse(probe.Get());
      if (!probe || IsTransientStatus(response.status)) {
        probe.Reset();
        if (++failures > kMaxRetries || !WaitBackoff(failures)) return m_stop ? Outcome::Stopped : Outcome::Failed;
        continue;
      }
      if (response.status == 206) {
        if (!response.hasContentRange || response.rangeFirst != probeStart || response.rangeTotal < 0 ||
            response.rangeLast >= probeEnd) {
          return resuming ? Outcome::Restart : Outcome::Failed;
        }
        const int64_t served = response.rangeLast + 1;
        if (resuming) {
          bool changed = response.rangeTotal != resume.size ||
                         (!resume.etag.empty() && !response.etag.empty() && response.etag != resume.etag);
          if (changed) return Outcome::Restart;
          // A server may send less than asked for; the rest becomes a piece of its own.
          if (served < segments.front().end) {
            segments.push_back({served, segments.front().end, false});
            segments.front().end = served;
          }
        } else {
          resume.size = response.rangeTotal;
          resume.etag = response.etag;
          resume.lastModified = response.lastModified;
          segments.push_back({0, served, false});
          if (served < resume.size) {
            for (const Segment& piece : SplitRanges({{served, resume.size}}, kMaxConnections - 1)) {
              segments.push_back(piece);
            }
          }
        }
        ranges = true;
      } else if (response.status == 200) {
        // Ranges ignored, or the validator no longer matches: the body is the whole new file.
        if (resuming) return Outcome::Restart;
        resume.size = response.contentLength;
        resume.etag = response.etag;
        resume.lastModified = response.lastModified;
        ranges = false;
        segments = {{0, resume.size >= 0 ? resume.size : kUnknownEnd, false}};
      } else if (response.status == 416 && !resuming && sendRange) {
        sendRange = false;  // an empty file has no byte 0 to ask for
        probe.Reset();
        continue;
      } else if (response.status == 416 && resuming) {
        return Outcome::Restart;
      } else {
        return Outcome::Failed;  // 4xx and anything else this engine cannot use
      }
      break;
    }
    size = resume.size;
  }

  // The temporary file: kept when resuming, else created at its full size, which also finds a
  // full disk before any byte is fetched. A new download makes a new file (the old one was
  // deleted above): truncating an existing one makes ext4 under Wine write the whole file out
  // when it is closed, about 0.4 s per GiB before the download could finish.
  HANDLE file = CreateFileW(tempPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            resuming ? OPEN_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && !resuming && GetLastError() == ERROR_FILE_EXISTS) {
    file = CreateFileW(tempPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return Outcome::Failed;
  if (!resuming && size > 0) {
    LARGE_INTEGER end;
    end.QuadPart = size;
    if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
      CloseHandle(file);
      DeleteFileW(tempPath.c_str());
      return Outcome::Failed;
    }
  }

  // Connections beyond the first pieces start by taking half of the largest piece.
  int64_t left = 0;
  for (const Segment& piece : segments) left += piece.end - piece.cur;
  const size_t workerCount = segments.empty() ? 0
                             : ranges ? static_cast<size_t>(std::clamp<int64_t>(left / kMinSegment, 1, kMaxConnections))
                                      : 1;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resume = resume;
    m_rangesSupported = ranges;
    m_segments = segments;
    m_file = file;
    m_session = session.Get();
    if (probe) {
      m_segments[0].owned = true;
      m_segments[0].requested = m_segments[0].end;  // the probe asked for the whole piece
    }
    m_workersRunning = static_cast<int>(workerCount);
  }
  SaveResume();

  std::vector<std::thread> workers;
  bool probeGiven = false;
  for (size_t i = 0; i < workerCount; ++i) {
    InternetHandle preopened;
    size_t first = SIZE_MAX;
    if (!probeGiven && probe) {
      preopened = std::move(probe);
      first = 0;
      probeGiven = true;
    }
    try {
      workers.emplace_back(&DownloadTask::Worker, this, first, std::move(preopened), std::cref(settings));
    } catch (...) {
      std::lock_guard<std::mutex> lock(m_mutex);
      --m_workersRunning;
    }
  }
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_workersRunning > 0) {
      if (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_workersRunning == 0; })) {
        lock.unlock();
        SaveResume();
        lock.lock();
      }
    }
  }
  for (auto& worker : workers) worker.join();

  int64_t missing = 0;
  int64_t written = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Segment& s : m_segments) {
      missing += std::max<int64_t>(0, s.end - s.cur);
      written = std::max(written, s.cur);
    }
    m_file = INVALID_HANDLE_VALUE;
    m_session = nullptr;
  }
  SaveResume();
  CloseHandle(file);
  session.Reset();

  if (m_abort.load() != 0) return static_cast<Outcome>(m_abort.load() - 1);
  if (m_stop.load()) return Outcome::Stopped;
  if (missing != 0) return Outcome::Failed;
  if (size < 0) size = written;  // a body without a length ends where the server closed it
  // Only a file of the expected length is put in place.
  if (FileSize(tempPath) != size) return Outcome::Failed;
  if (!MoveFileExW(tempPath.c_str(), m_targetPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Outcome::Failed;
  }
  DeleteFileW(resumePath.c_str());
  return Outcome::Done;
}

std::vector<DownloadTask::Segment> DownloadTask::SplitRanges(const ByteRanges& ranges, size_t maxPieces) {
  std::vector<Segment> pieces;
  int64_t left = 0;
  for (auto& r : ranges) {
    if (r.second <= r.first) continue;
    pieces.push_back({r.first, r.second, false});
    left += r.second - r.first;
  }
  if (pieces.empty()) return pieces;
  const size_t wanted = static_cast<size_t>(std::clamp<int64_t>(left / kMinSegment, 1, maxPieces));
  while (pieces.size() < wanted) {
    auto largest = std::max_element(pieces.begin(), pieces.end(),
                                    [](const Segment& a, const Segment& b) { return a.end - a.cur < b.end - b.cur; });
    int64_t length = largest->end - largest->cur;
    if (length < 2 * kMinSegment) break;
    Segment upper{largest->cur + length / 2, largest->end, false};
    largest->end = upper.cur;
    pieces.push_back(upper);
  }
  std::sort(pieces.begin(), pieces.end(), [](const Segment& a, const Segment& b) { return a.cur < b.cur; });
  return pieces;
}

int64_t DownloadTask::FreeFrom(const Segment& segment) {
  return segment.owned ? std::max(segment.cur, segment.requested) : segment.cur;
}

int DownloadTask::AcquireSegment() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (size_t i = 0; i < m_segments.size(); ++i) {
    if (!m_segments[i].owned && m_segments[i].cur < m_segments[i].end) {
      m_segments[i].owned = true;
      m_segments[i].requested = m_segments[i].cur;
      return static_cast<int>(i);
    }
  }
  if (!m_rangesSupported) return -1;
  // Nothing free: take the upper half of what the segment with most not yet asked for has
  // left beyond its request in flight.
  int best = -1;
  int64_t bestLeft = 0;
  for (size_t i = 0; i < m_segments.size(); ++i) {
    int64_t left = m_segments[i].end - FreeFrom(m_segments[i]);
    if (left > bestLeft) {
      bestLeft = left;
      best = static_cast<int>(i);
    }
  }
  if (best < 0 || bestLeft < 2 * kMinSteal) return -1;
  Segment upper{FreeFrom(m_segments[best]) + bestLeft / 2, m_segments[best].end, true};
  m_segments[best].end = upper.cur;
  m_segments.push_back(upper);
  return static_cast<int>(m_segments.size() - 1);
}

void DownloadTask::Worker(size_t firstSegment, InternetHandle preopened, const TaskSettings& settings) {
  vandrel::ReleaseUnusedStack();
  int index = firstSegment == SIZE_MAX ? AcquireSegment() : static_cast<int>(firstSegment);
  int failures = 0;
  ChunkWriter writer;
  while (index >= 0 && !ShouldQuit()) {
    bool progressed = false;
    FetchResult result = FetchSegment(static_cast<size_t>(index), preopened, settings, writer, &progressed);
    preopened.Reset();
    if (progressed) failures = 0;
    if (result == FetchResult::Completed) {
      index = AcquireSegment();
    } else if (result == FetchResult::More) {
      continue;
    } else if (result == FetchResult::Retry) {
      if (++failures > kMaxRetries) {
        Abort(Outcome::Failed);
      } else {
        WaitBackoff(failures);
      }
    } else if (result == FetchResult::Restart) {
      Abort(Outcome::Restart);
    } else if (result == FetchResult::Fatal) {
      Abort(Outcome::Failed);
    } else {
      break;
    }
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index >= 0 && static_cast<size_t>(index) < m_segments.size()) m_segments[index].owned = false;
  --m_workersRunning;
  m_wake.notify_all();
}

DownloadTask::FetchResult DownloadTask::FetchSegment(size_t index, InternetHandle& preopened,
                                                     const TaskSettings& settings, ChunkWriter& writer,
                                                     bool* progressed) {
  int64_t cur, end, size;
  bool ranges;
  bool alone;
  HINTERNET session;
  HANDLE file;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    cur = m_segments[index].cur;
    end = m_segments[index].end;
    size = m_resume.size;
    ranges = m_rangesSupported;
    alone = m_workersRunning <= 1;
    session = m_session;
    file = m_file;
  }
  if (cur >= end) return FetchResult::Completed;
  InternetHandle request = std::move(preopened);
  int64_t requestEnd = end;  // where the body of this request ends
  if (!request) {
    std::wstring headers;
    if (ranges) {
      // The last connection has no one to share with: it asks for all it has left at once.
      requestEnd = alone ? end : std::min(end, cur + kMaxRequestBytes);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_segments[index].requested = requestEnd;
      }
      headers = L"Range: bytes=" + Decimal(cur) + L"-" + Decimal(requestEnd - 1) + L"\r\n" + IfRangeHeader();
    }
    DWORD error = 0;
    request = OpenUrl(session, m_url, headers, &error);
    if (ShouldQuit()) return FetchResult::Stopped;
    if (!request) return FetchResult::Retry;
    HttpResponse response = ReadResponse(request.Get());
    if (IsTransientStatus(response.status)) return FetchResult::Retry;
    if (ranges) {
      if (response.status == 200 || response.status == 416) return FetchResult::Restart;
      if (response.status != 206) return FetchResult::Fatal;
      if (!response.hasContentRange || response.rangeFirst != cur || response.rangeTotal != size) {
        return FetchResult::Restart;
      }
      if (!m_resume.etag.empty() && !response.etag.empty() && response.etag != m_resume.etag) {
        return FetchResult::Restart;
      }
      requestEnd = std::min(requestEnd, response.rangeLast + 1);
      std::lock_guard<std::mutex> lock(m_mutex);
      m_segments[index].requested = requestEnd;
    } else {
      if (response.status != 200) return response.status >= 400 ? FetchResult::Fatal : FetchResult::Retry;
      if (size >= 0 && response.contentLength >= 0 && response.contentLength != size) return FetchResult::Restart;
      // Without ranges a new connection starts from the first byte again.
      cur = 0;
      std::lock_guard<std::mutex> lock(m_mutex);
      m_segments[index].cur = 0;
    }
  }
  TrackRequest(request.Get());
  // The network fills the writer's ring while the writer puts what came before on disk. The
  // segment's position moves only over what is written, so a resume file never claims bytes
  // that are not in the temporary file.
  writer.Begin(file, cur);
  const int64_t first = cur;
  auto settle = [&]() {
    const int64_t written = writer.WrittenEnd();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_segments[index].cur = std::max(m_segments[index].cur, std::min(written, m_segments[index].end));
    if (written > first) *progressed = true;
  };
  FetchResult result = FetchResult::Completed;
  auto quit = [this] { return ShouldQuit(); };
  DWORD readBytes = kMinReadBytes;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      end = m_segments[index].end;  // another connection may have taken our upper half
    }
    if (cur >= end) break;
    if (cur >= requestEnd) {
      result = FetchResult::More;  // the segment goes on in a new request
      break;
    }
    DWORD want = static_cast<DWORD>(std::min<int64_t>(readBytes, std::min(end, requestEnd) - cur));
    int64_t limit = settings.limiter ? settings.limiter->Limit() : 0;
    if (limit > 0) want = static_cast<DWORD>(std::clamp<int64_t>(limit / 10, 4096, want));
    DWORD room = 0;
    char* into = writer.Room(want, &room);
    if (!into) {
      result = FetchResult::Fatal;  // full disk or a file that cannot be written
      break;
    }
    DWORD got = 0;
    const ULONGLONG started = GetTickCount64();
    BOOL ok = InternetReadFile(request.Get(), into, room, &got);
    const ULONGLONG took = GetTickCount64() - started;
    if (ShouldQuit()) {
      result = FetchResult::Stopped;
      break;
    }
    if (!ok) {
      result = FetchResult::Retry;
      break;
    }
    if (got == 0) {
      if (end == kUnknownEnd) {
        if (!writer.Flush()) {
          result = FetchResult::Fatal;
          break;
        }
        settle();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_segments[index].end = cur;
        break;
      }
      result = FetchResult::Retry;  // the server closed before the range was complete
      break;
    }
    writer.Fill(got);
    cur += got;
    if (got == room && room == readBytes && took <= kQuickReadMs) {
      readBytes = std::min(readBytes * 2, kMaxReadBytes);
    } else if (took > kSlowReadMs) {
      readBytes = std::max(readBytes / 2, kMinReadBytes);
    }
    settle();
    if (settings.limiter) settings.limiter->Consume(got, quit);
  }
  if (!writer.Flush() && result != FetchResult::Stopped) result = FetchResult::Fatal;
  settle();
  if (UntrackRequest(request.Get())) {
    request.Reset();
  } else {
    request.Release();  // Stop or Abort closed it
  }
  return result;
}
