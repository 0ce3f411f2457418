// WinINet calls of the engine: session settings, one GET per connection, header parsing.
#include "runtime/xldl/HttpRequest.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Opens WinINet sessions and GET requests as owning handles and turns the reply's headers into an
// HttpResponse. Timeouts and connection limits are set on the session, and requests opened from it
// inherit them. The handle from OpenUrl goes to ReadResponse, which queries one header after
// another; a missing header is no error and leaves its field at the default.
const DWORD kConnectTimeoutMs = 15000;
const DWORD kReceiveTimeoutMs = 20000;

// Grows the buffer to the size WinINet reports when 256 characters are too few. Sizes are in
// bytes: on success without the terminator, on ERROR_INSUFFICIENT_BUFFER the room needed. Another
// error, such as an absent header, ends the attempts at once.
bool QueryText(HINTERNET request, DWORD info, std::wstring* text) {
  std::vector<wchar_t> buffer(256);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    // The call can advance index to the next header of the same name, so each attempt starts again
    // from 0.
    DWORD index = 0;
    if (HttpQueryInfoW(request, info, buffer.data(), &bytes, &index)) {
      text->assign(buffer.data(), bytes / sizeof(wchar_t));
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.resize(bytes / sizeof(wchar_t) + 2);
  }
  return false;
}

// Changes *pos and *value only on success, leaving *pos at the first character after the digits so
// that the caller can check the separator there. A sign is not accepted.
bool ParseInt64(const std::wstring& text, size_t* pos, int64_t* value) {
  size_t i = *pos;
  while (i < text.size() && text[i] == L' ') ++i;
  if (i >= text.size() || !iswdigit(text[i])) return false;
  int64_t v = 0;
  for (; i < text.size() && iswdigit(text[i]); ++i) {
    // Tested before multiplying: with v at most (INT64_MAX - 9) / 10, v * 10 + 9 still fits.
    if (v > (INT64_MAX - 9) / 10) return false;
    v = v * 10 + (text[i] - L'0');
  }
  *pos = i;
  *value = v;
  return true;
}

}  // namespace

InternetHandle OpenSession(const std::wstring& userAgent, const std::wstring& proxy) {
  HINTERNET session = proxy.empty()
                          ? InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)
                          : InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), L"<local>", 0);
  if (!session) return InternetHandle();
  DWORD connect = kConnectTimeoutMs, receive = kReceiveTimeoutMs;
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof(connect));
  InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof(receive));
  InternetSetOptionW(session, INTERNET_OPTION_SEND_TIMEOUT, &receive, sizeof(receive));
  // The default of two connections per server would serialise a task's connections.
  DWORD conns = 16;
  InternetSetOptionW(session, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &conns, sizeof(conns));
  InternetSetOptionW(session, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, &conns, sizeof(conns));
  return InternetHandle(session);
}

// The cache flags make WinINet fetch from the server and store nothing. A reply such as 404 still
// gives a valid handle, so success here says nothing about the HTTP status.
InternetHandle OpenUrl(HINTERNET session, const std::wstring& url, const std::wstring& headers, DWORD* error) {
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                      INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_KEEP_CONNECTION;
  HINTERNET request = InternetOpenUrlW(session, url.c_str(), headers.empty() ? nullptr : headers.c_str(),
                                       headers.empty() ? 0 : static_cast<DWORD>(headers.size()), flags, 0);
  *error = request ? 0 : GetLastError();
  return InternetHandle(request);
}

bool ParseContentRange(const std::wstring& text, int64_t* first, int64_t* last, int64_t* total) {
  size_t pos = text.find(L"bytes");
  if (pos == std::wstring::npos) return false;
  pos += 5;
  if (!ParseInt64(text, &pos, first)) return false;
  if (pos >= text.size() || text[pos] != L'-') return false;
  ++pos;
  if (!ParseInt64(text, &pos, last) || *last < *first) return false;
  if (pos >= text.size() || text[pos] != L'/') return false;
  ++pos;
  if (pos < text.size() && text[pos] == L'*') {
    *total = -1;
    return true;
  }
  return ParseInt64(text, &pos, total) && *last < *total;
}

HttpResponse ReadResponse(HINTERNET request) {
  HttpResponse response;
  DWORD status = 0, size = sizeof(status), index = 0;
  if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, &index)) {
    response.status = status;
  }
  std::wstring text;
  if (QueryText(request, HTTP_QUERY_CONTENT_LENGTH, &text)) {
    size_t pos = 0;
    int64_t length;
    if (ParseInt64(text, &pos, &length)) response.contentLength = length;
  }
  // The range fields count only when hasContentRange is true, because a header that fails halfway
  // can still have set some of them.
  if (QueryText(request, HTTP_QUERY_CONTENT_RANGE, &text)) {
    response.hasContentRange = ParseContentRange(text, &response.rangeFirst, &response.rangeLast, &response.rangeTotal);
  }
  if (QueryText(request, HTTP_QUERY_ACCEPT_RANGES, &text)) {
    response.acceptsRanges = text.find(L"bytes") != std::wstring::npos;
  }
  QueryText(request, HTTP_QUERY_ETAG, &response.etag);
  QueryText(request, HTTP_QUERY_LAST_MODIFIED, &response.lastModified);
  return response;
}
