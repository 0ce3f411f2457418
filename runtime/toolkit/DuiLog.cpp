// DuiLog: appends lines under a lock; rotation renames name.(n-1) to name.n down to name.
#include "DuiLog.h"

#include <string>

#include "platform/toolkit/DuiUtil.h"

namespace {
void MakeFolders(const CString& path) {
  // Starting at 3 skips the root of a path such as C:\logs\a.log, so the first call makes C:\logs.
  // The text after the last separator is the file name and gets no folder. Results are ignored, as
  // an existing folder makes the call fail too.
  for (int i = 3; i < path.GetLength(); ++i) {
    if (path[i] == L'\\' || path[i] == L'/') CreateDirectoryW(path.Left(i), nullptr);
  }
}
}  // namespace

DuiLog::DuiLog(const CString& path, int level, int maxKiB, int fileCount)
    : m_path(path), m_level(level), m_fileCount(fileCount < 1 ? 1 : fileCount) {
  InitializeCriticalSection(&m_cs);
  if (maxKiB > 0) m_maxBytes = (long long)maxKiB * 1024;
  MakeFolders(m_path);
  m_file = CreateFileW(m_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

DuiLog::~DuiLog() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  DeleteCriticalSection(&m_cs);
}

void DuiLog::Rotate() {
  CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  // Goes from the oldest name down so that no file is overwritten before it has moved. With three
  // files, name.1 replaces name.2, then the live file becomes name.1.
  for (int i = m_fileCount - 1; i >= 1; --i) {
    CString from, to;
    if (i == 1)
      from = m_path;
    else
      from.Format(L"%s.%d", (const wchar_t*)m_path, i - 1);
    to.Format(L"%s.%d", (const wchar_t*)m_path, i);
    MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING);
  }
  if (m_fileCount == 1) DeleteFileW(m_path);
  m_file = CreateFileW(m_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void DuiLog::Write(int level, const wchar_t* text) {
  if (level < m_level || m_file == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME st;
  GetLocalTime(&st);
  static const wchar_t* names[] = {L"DEBUG", L"DEBUG", L"INFO", L"WARN", L"ERROR"};
  CString line;
  line.Format(L"%04d-%02d-%02d %02d:%02d:%02d.%03d [%5u] %s %s\r\n", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
              st.wSecond, st.wMilliseconds, GetCurrentThreadId(),
              names[level < 0   ? 0
                    : level > 4 ? 4
                                : level],
              text ? text : L"");
  std::string utf8 = DuiWideToUtf8(line);
  EnterCriticalSection(&m_cs);
  LARGE_INTEGER size;
  // The size is checked before the write, so a file at 1048500 bytes rotates for a 100-byte line
  // under a limit of 1048576. An empty file never rotates, which lets a line longer than the limit
  // still be written.
  if (GetFileSizeEx(m_file, &size) && size.QuadPart + (long long)utf8.size() > m_maxBytes && size.QuadPart > 0)
    Rotate();
  DWORD written = 0;
  // Checked again because Rotate may have failed to reopen the file.
  if (m_file != INVALID_HANDLE_VALUE) WriteFile(m_file, utf8.data(), (DWORD)utf8.size(), &written, nullptr);
  LeaveCriticalSection(&m_cs);
}
