// WinINet requests of the companion library.
#include "runtime/companion/Http.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

#include "runtime/companion/Text.h"

namespace companion {

namespace {

// Runs one blocking HTTP exchange per call and reports request failures in an HttpResult. HttpGet
// and HttpPostJson check the URL, open a fresh session, send the request and leave the reply to
// ReadAnswer, which sets ok only after its last check. Each WinINet handle sits in a NetHandle,
// and since locals are destroyed in reverse order, a request closes before the connection and
// session it came from. No state is kept between calls.
class NetHandle {
 public:
  explicit NetHandle(HINTERNET h = nullptr) : m_h(h) {}
  NetHandle(const NetHandle&) = delete;
  NetHandle& operator=(const NetHandle&) = delete;
  ~NetHandle() {
    if (m_h) InternetCloseHandle(m_h);
  }
  HINTERNET Get() const { return m_h; }
  explicit operator bool() const { return m_h != nullptr; }

 private:
  HINTERNET m_h;
};

// Call it directly after the failed call: another API call on the same thread may overwrite the
// code that GetLastError gives.
std::string LastError(const char* what) {
  return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

// The caller owns the returned handle and must test it for null. The timeouts are set before a
// request is opened because handles made from the session inherit them; each phase has its own
// limit, so a whole request may take longer than timeoutMs.
HINTERNET OpenSession(int timeoutMs) {
  HINTERNET session = InternetOpenW(L"Vandrel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session) {
    DWORD t = static_cast<DWORD>(timeoutMs);
    InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &t, sizeof(t));
    InternetSetOptionW(session, INTERNET_OPTION_SEND_TIMEOUT, &t, sizeof(t));
    InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &t, sizeof(t));
  }
  return session;
}

// Reads status, length and body of an answered request into result.
void ReadAnswer(HINTERNET request, size_t maxBytes, HttpResult& result) {
  DWORD status = 0, size = sizeof(status);
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    result.error = LastError("reading the status");
    return;
  }
  result.status = static_cast<int>(status);
  DWORD length = 0;
  // The query uses size as input and output, so it is set again before the second use.
  size = sizeof(length);
  // A missing length is no error, as with chunked answers; the cap is then enforced by the loop
  // alone.
  bool known = HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr);
  if (known && length > maxBytes) {
    result.error = "answer larger than " + std::to_string(maxBytes) + " bytes";
    return;
  }
  std::vector<char> buf(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request, buf.data(), static_cast<DWORD>(buf.size()), &got)) {
      result.error = LastError("reading the answer");
      return;
    }
    if (got == 0) break;
    // Tested before appending, so body never grows past maxBytes: with a cap of 65536, 65000 bytes
    // held and 1000 more read, the answer is refused.
    if (result.body.size() + got > maxBytes) {
      result.error = "answer larger than " + std::to_string(maxBytes) + " bytes";
      return;
    }
    result.body.append(buf.data(), got);
  }
  // A dropped connection can look like a normal end. With 1000 bytes announced and 600 read, this
  // is what reports the loss.
  if (known && result.body.size() != length) {
    result.error =
        "answer cut short: " + std::to_string(result.body.size()) + " of " + std::to_string(length) + " bytes";
    return;
  }
  // Checked last, so the body of an error answer is still there for the caller.
  if (status < 200 || status > 299) {
    result.error = "HTTP status " + std::to_string(status);
    return;
  }
  result.ok = true;
}

}  // namespace

HttpResult HttpGet(const std::wstring& url, size_t maxBytes, int timeoutMs) {
  HttpResult result;
  if (url.rfind(L"http://", 0) != 0 && url.rfind(L"https://", 0) != 0) {
    result.error = "not an http(s) URL";
    return result;
  }
  NetHandle session(OpenSession(timeoutMs));
  if (!session) {
    result.error = LastError("InternetOpen");
    return result;
  }
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
  NetHandle request(InternetOpenUrlW(session.Get(), url.c_str(), nullptr, 0, flags, 0));
  if (!request) {
    result.error = LastError("connecting");
    return result;
  }
  ReadAnswer(request.Get(), maxBytes, result);
  return result;
}

HttpResult HttpPostJson(const std::wstring& url, const std::string& json, int timeoutMs) {
  HttpResult result;
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof(parts);
  wchar_t host[256] = {}, path[2048] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  // The lengths set above are buffer sizes in characters; a host or path that does not fit makes
  // the split fail and ends in the same error.
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    result.error = "not an http(s) URL";
    return result;
  }
  NetHandle session(OpenSession(timeoutMs));
  if (!session) {
    result.error = LastError("InternetOpen");
    return result;
  }
  NetHandle connection(
      InternetConnectW(session.Get(), host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) {
    result.error = LastError("InternetConnect");
    return result;
  }
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  NetHandle request(HttpOpenRequestW(connection.Get(), L"POST", path, nullptr, nullptr, nullptr, flags, 0));
  if (!request) {
    result.error = LastError("HttpOpenRequest");
    return result;
  }
  const wchar_t headers[] = L"Content-Type: application/json; charset=utf-8\r\n";
  // The length -1 lets WinINet measure the zero-terminated headers itself.
  if (!HttpSendRequestW(request.Get(), headers, static_cast<DWORD>(-1), const_cast<char*>(json.data()),
                        static_cast<DWORD>(json.size()))) {
    result.error = LastError("sending");
    return result;
  }
  ReadAnswer(request.Get(), 64 * 1024, result);
  return result;
}

}  // namespace companion
