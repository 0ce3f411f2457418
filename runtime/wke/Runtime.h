// The library's process-wide state: GDI+, the hidden window that brings fetch results and
// timers back to the UI thread, the fetch workers, the bound native functions, the trusted
// origin and the log.
#pragma once

#include <windows.h>
// clang-format off
#include <wininet.h>
// clang-format on

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wke.h"

namespace wke {

struct FetchResult {
  bool ok = false;
  int status = 0;
  std::string body;
  std::wstring finalUrl;
  bool finalUrlKnown = false;  // finalUrl is where the body came from, read whole
  std::wstring contentType;
  std::wstring error;
};

// "scheme://host[:port]" of an http(s) URL as WinINet, the fetcher, reads it (lower case,
// default port dropped). False, and no origin, for URLs with user info, a backslash in the
// authority or control characters, and for what WinINet cannot parse.
bool WebOrigin(const std::wstring& url, std::wstring* origin);

// The calls that open, read and close a request's handle: WinINet's, unless a test puts its own
// in place (before the library starts); a null field keeps WinINet's. Returns the ones before.
struct RequestCalls {
  HINTERNET(WINAPI* open)
  (HINTERNET session, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags, DWORD_PTR context) = nullptr;
  BOOL(WINAPI* read)(HINTERNET request, LPVOID into, DWORD room, LPDWORD got) = nullptr;
  BOOL(WINAPI* close)(HINTERNET request) = nullptr;
};
RequestCalls SetRequestCalls(const RequestCalls& calls);

struct BoundFunction {
  std::string name;
  jsNativeFunction fn = nullptr;
  unsigned argCount = 0;
};

class Runtime {
 public:
  static Runtime* Get();  // null before wkeInitialize
  static Runtime& Init();
  static void Shutdown();

  // Fetches url on a worker; done runs later on the UI thread unless alive is false by then.
  void Fetch(const std::wstring& url, std::shared_ptr<bool> alive, std::function<void(FetchResult&)> done);
  // Drops the queued and closes the running fetches whose alive token has turned false.
  void CancelAbandonedFetches();
  // A UI-thread timer; fire runs on the UI thread while alive holds. Returns its id.
  unsigned StartTimer(unsigned ms, bool repeat, std::shared_ptr<bool> alive, std::function<void()> fire);
  void StopTimer(unsigned id);
  // Runs fn on the UI thread after the current message is handled.
  void Post(std::shared_ptr<bool> alive, std::function<void()> fn);

  // Settings that may be made before the library starts and outlive its shutdown.
  static void Log(int level, const std::wstring& line);
  static void SetLog(wkeLogCallback cb, void* param);
  static std::vector<BoundFunction>& Bound();
  static void SetTrustedOrigin(const std::wstring& origin);
  // Local files of the application folder's "webpage\" and pages of the trusted origin.
  bool IsTrusted(const std::wstring& url) const;
  const std::wstring& AppFolder() const { return m_appFolder; }

  std::vector<wkeViewObject*>& Views() { return m_views; }

  Runtime();
  ~Runtime();

 private:
  struct Impl;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Drain();
  std::unique_ptr<Impl> m_impl;
  std::wstring m_appFolder;
  std::wstring m_trustedFolder;  // m_appFolder + "webpage\"
  std::vector<wkeViewObject*> m_views;
};

}  // namespace wke
