// DuiLog: the toolkit's log file: one UTF-8 line per event with time, thread and level;
// rotates at a size limit, keeping a number of older files (name.1, name.2, ...).
#pragma once

#include "platform/framework/String.h"

// Logs a skin element that makes no control (an unknown tag), once per kind of owner and tag:
// a skin loaded again and again would otherwise repeat it at every load.
void DuiLogUnknownElement(const wchar_t* ownerKind, const CString& ownerName, const CString& tag);

class DuiLog {
 public:
  DuiLog(const CString& path, int level, int maxKiB, int fileCount);
  ~DuiLog();
  void Write(int level, const wchar_t* text);
  int GetLevel() const { return m_level; }
  CString GetPath() const { return m_path; }

 private:
  void Rotate();
  CString m_path;
  int m_level = 1;
  long long m_maxBytes = 1024 * 1024;
  int m_fileCount = 3;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  CRITICAL_SECTION m_cs;
};
