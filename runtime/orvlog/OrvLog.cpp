// OrvLog.dll: a thread-safe, size-rotated UTF-8 log file. Every call writes one whole line
// with a single WriteFile under one lock, so lines from several threads never interleave. No
// exception leaves an export (the library and its callers link their own C++ runtimes): a
// call that fails inside writes nothing and answers 0.
#include "platform/OrvLog.h"

#include <windows.h>

#include <cstdarg>
#include <string>

#include "runtime/orvlog/LogFormat.h"

namespace {

constexpr size_t kLineLimit = 8192;          // bytes of formatted text per line
constexpr long long kDefaultRotate = 4 << 20;  // 4 MiB
constexpr int kKeptFiles = 3;

struct LogState {
  CRITICAL_SECTION lock;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring path;
  long long size = 0;
  long long rotateAt = kDefaultRotate;
  LogState() { InitializeCriticalSection(&lock); }
  ~LogState() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DeleteCriticalSection(&lock);
  }
};

LogState& State() {
  static LogState state;
  return state;
}

// The state's lock for one scope, released on the way out whatever happens.
class Locked {
 public:
  explicit Locked(LogState& s) : m_s(s) { EnterCriticalSection(&m_s.lock); }
  ~Locked() { LeaveCriticalSection(&m_s.lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  LogState& m_s;
};

template <typename Body>
int Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return 0;
  }
}

std::wstring AnsiToWide(const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(n - 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  return out;
}

// Creates every missing folder on the way to the file.
void CreateParentFolders(const std::wstring& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == L'\\' || path[i] == L'/') {
      std::wstring dir = path.substr(0, i);
      if (dir.size() == 2 && dir[1] == L':') continue;
      CreateDirectoryW(dir.c_str(), nullptr);
    }
  }
}

bool OpenFile(LogState& s) {
  CreateParentFolders(s.path);
  s.file = CreateFileW(s.path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (s.file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(s.file, &size);
  s.size = size.QuadPart;
  return true;
}

// path.2 -> path.3, path.1 -> path.2, path -> path.1; the oldest is dropped.
void Rotate(LogState& s) {
  CloseHandle(s.file);
  s.file = INVALID_HANDLE_VALUE;
  for (int i = kKeptFiles; i >= 1; --i) {
    std::wstring to = s.path + L"." + std::to_wstring(i);
    std::wstring from = i == 1 ? s.path : s.path + L"." + std::to_wstring(i - 1);
    MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  OpenFile(s);
}

int WriteLine(const char* level, const char* module, const char* format, va_list args) {
  LogState& s = State();
  // Format outside the lock: it is the slow part.
  std::string text = orvlog::FormatUtf8(format, args, kLineLimit);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  SYSTEMTIME t;
  GetLocalTime(&t);
  char head[128];
  int n = wsprintfA(head, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%s] %s: ", t.wYear, t.wMonth, t.wDay, t.wHour,
                    t.wMinute, t.wSecond, t.wMilliseconds, level, module ? module : "");
  std::string line;
  line.reserve(n + text.size() + 2);
  line.append(head, n > 0 ? n : 0);
  line += text;
  line += "\r\n";

  Locked locked(s);
  int written = 0;
  if (s.file != INVALID_HANDLE_VALUE) {
    if (s.size > 0 && s.size + static_cast<long long>(line.size()) > s.rotateAt) Rotate(s);
    DWORD done = 0;
    if (s.file != INVALID_HANDLE_VALUE &&
        WriteFile(s.file, line.data(), static_cast<DWORD>(line.size()), &done, nullptr)) {
      s.size += done;
      written = static_cast<int>(done);
    }
  }
  return written;
}

}  // namespace

ORVLOG_API int __cdecl InitLog(const char* path, const char* /*module*/, int maxBytes) {
  if (!path || !*path) return 0;
  return Guarded([&] {
    std::wstring widePath = AnsiToWide(path);  // before the old file is let go
    LogState& s = State();
    Locked locked(s);
    if (s.file != INVALID_HANDLE_VALUE) CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
    s.path.swap(widePath);
    s.rotateAt = maxBytes > 0 ? maxBytes : kDefaultRotate;
    return OpenFile(s) ? 1 : 0;
  });
}

ORVLOG_API int __cdecl Trace(const char* module, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = Guarded([&] { return WriteLine("TRACE", module, format, args); });
  va_end(args);
  return n;
}

ORVLOG_API int __cdecl Warn(const char* module, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = Guarded([&] { return WriteLine("WARN", module, format, args); });
  va_end(args);
  return n;
}
