// Small helpers of the utilities' tests: a fresh folder per test, whole-file reads and writes,
// and the text the logging library wrote since a mark.
#pragma once

#include <windows.h>

#include <string>

// A new empty folder under the system's temporary folder, removed with its contents at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& Path() const { return m_path; }
  std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

 private:
  std::wstring m_path;
};

void RemoveTree(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// The whole file, or "<missing>" when it cannot be read.
std::string ReadBytes(const std::wstring& path);
std::string Narrow(const std::wstring& text, UINT codePage = CP_ACP);

// Copies the probe program (SrcProbe.cpp) to exePath, runs it there with the arguments, waits
// for it and removes the copy. Its exit code, or -1 when it could not be run.
int RunProbeAt(const std::wstring& exePath, const std::wstring& arguments);

// The log of this test program (opened at the first call) from the mark on.
class LogWatch {
 public:
  LogWatch();
  std::string NewText() const;
  // How many times text (UTF-8) stands in NewText().
  int Count(const std::string& text) const;

 private:
  size_t m_mark = 0;
};
