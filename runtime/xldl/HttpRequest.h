// WinINet sessions and requests as small owning handles, and the response headers a
// resumable download reads.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <string>

class InternetHandle {
 public:
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : m_handle(handle) {}
  ~InternetHandle() { Reset(); }
  InternetHandle(InternetHandle&& other) noexcept : m_handle(other.Release()) {}
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;

  HINTERNET Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  HINTERNET Release() {
    HINTERNET h = m_handle;
    m_handle = nullptr;
    return h;
  }
  void Reset(HINTERNET handle = nullptr) {
    if (m_handle) InternetCloseHandle(m_handle);
    m_handle = handle;
  }

 private:
  HINTERNET m_handle = nullptr;
};

struct HttpResponse {
  DWORD status = 0;
  int64_t contentLength = -1;  // -1: not given
  bool hasContentRange = false;
  int64_t rangeFirst = -1;
  int64_t rangeLast = -1;
  int64_t rangeTotal = -1;  // -1: "*" or not given
  bool acceptsRanges = false;
  std::wstring etag;
  std::wstring lastModified;
};

// A session with the user's system proxy settings, or the given "host:port" proxy.
InternetHandle OpenSession(const std::wstring& userAgent, const std::wstring& proxy);
// Sends a GET for url with extra header lines (each ending in "\r\n"), following redirects.
// Null handle on failure, with the Win32 error in *error.
InternetHandle OpenUrl(HINTERNET session, const std::wstring& url, const std::wstring& headers, DWORD* error);
HttpResponse ReadResponse(HINTERNET request);
// Parses "bytes first-last/total" (total may be "*").
bool ParseContentRange(const std::wstring& text, int64_t* first, int64_t* last, int64_t* total);
