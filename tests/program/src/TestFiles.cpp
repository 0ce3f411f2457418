// Helpers of the utilities' tests.
#include "tests/program/src/TestFiles.h"

#include <atomic>

#include "platform/OrvLog.h"

namespace {

// Gives tests their own folders, whole-file access, a way to run the probe elsewhere and a view of
// new log text. A LogWatch stores the log's size when it is built and later reads from that
// offset, so it must be created before the action whose messages are wanted. The log is set up
// once, on first use, after a leftover file of the same name is deleted. Folder and log names
// carry the process id, which keeps test programs running at the same time apart.
std::wstring LogPath() {
  static std::wstring path = [] {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring p = std::wstring(temp) + L"vandrel_src_tests_" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(p.c_str());
    InitLog(Narrow(p).c_str(), "Vandrel", 0);
    return p;
  }();
  return path;
}

}  // namespace

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  m_path =
      std::wstring(temp) + L"vandrel_src_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
  // Process ids are reused, so an earlier run that ended early may have left a folder of this
  // name. It is cleared first so that the test starts empty.
  RemoveTree(m_path);
  CreateDirectoryW(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder() { RemoveTree(m_path); }

void RemoveTree(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Windows refuses to delete a read-only file, so the attribute goes first.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      // Following "." or ".." would recurse into the same folder or climb out of it.
      if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
    } while (FindNextFileW(search, &found));
    // The search handle is closed before the folder is removed, because an open one keeps it in
    // use.
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // A write that stored fewer bytes than asked counts as a failure.
  return ok && written == bytes.size();
}

std::string ReadBytes(const std::wstring& path) {
  // Sharing for writing lets the log be read while the logging library still holds it open.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  CloseHandle(file);
  return bytes;
}

std::string Narrow(const std::wstring& text, UINT codePage) {
  int n = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // n counts the terminator, so "abc" gives n = 4 and a string of 3. A failed conversion (n = 0)
  // gives an empty string.
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(codePage, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

int RunProbeAt(const std::wstring& exePath, const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring probe = self;
  probe = probe.substr(0, probe.rfind(L'\\')) + L"\\src_probe.exe";
  if (!CopyFileW(probe.c_str(), exePath.c_str(), FALSE)) return -1;
  // CreateProcessW may write into its command line, so it gets this string's own buffer and not a
  // constant. The quotes keep a path with spaces together.
  std::wstring command = L"\"" + exePath + L"\" " + arguments;
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  int result = -1;
  if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &code))
      result = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  DeleteFileW(exePath.c_str());
  return result;
}

LogWatch::LogWatch() { m_mark = ReadBytes(LogPath()).size(); }

std::string LogWatch::NewText() const {
  std::string all = ReadBytes(LogPath());
  return all.size() > m_mark ? all.substr(m_mark) : std::string();
}

int LogWatch::Count(const std::string& text) const {
  std::string log = NewText();
  int n = 0;
  // The search resumes behind each hit, so "aa" counts twice in "aaaa".
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
  return n;
}
