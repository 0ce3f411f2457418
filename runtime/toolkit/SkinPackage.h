// SkinPackage: a zip archive read whole into memory; members (stored or deflate) are inflated
// with zlib on first use and kept. Paths are matched with "/" and without regard to case.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/framework/String.h"

class SkinPackage {
 public:
  SkinPackage() { InitializeCriticalSection(&m_cs); }
  ~SkinPackage() { DeleteCriticalSection(&m_cs); }
  SkinPackage(const SkinPackage&) = delete;
  SkinPackage& operator=(const SkinPackage&) = delete;
  static constexpr unsigned kMaxMemberSize = 4u * 1024 * 1024;

  // FALSE when the file cannot be read or is no zip archive.
  BOOL Open(const CString& path);
  BOOL OpenFromMemory(std::string bytes);
  BOOL IsOpen() const { return !m_bytes.empty(); }
  // The member's bytes; FALSE when missing, over 4 MiB, empty or damaged.
  BOOL ReadMember(const CString& path, std::string& data);
  BOOL HasMember(const CString& path) const;
  size_t GetMemberCount() const { return m_members.size(); }
  static std::string NormalizePath(const CString& path);

 private:
  struct Member {
    unsigned method = 0;
    unsigned compressedSize = 0;
    unsigned size = 0;
    unsigned localHeader = 0;
    unsigned crc = 0;
  };
  BOOL ParseDirectory();
  BOOL ReadMemberLocked(const CString& path, std::string& data);
  std::string m_bytes;
  std::map<std::string, Member> m_members;
  std::map<std::string, std::string> m_cache;
  // Members are read from the UI thread and the task thread.
  CRITICAL_SECTION m_cs;
};
