// HTTP over WinINet for the companion library: whole-body GETs with a size cap and a check that
// the body arrived complete, and the JSON POST of the suggestion form. Timeouts are bounded.
#pragma once

#include <string>

namespace companion {

struct HttpResult {
  bool ok = false;  // a complete 2xx answer
  int status = 0;
  std::string body;
  std::string error;  // why not ok
};

HttpResult HttpGet(const std::wstring& url, size_t maxBytes, int timeoutMs);
HttpResult HttpPostJson(const std::wstring& url, const std::string& json, int timeoutMs);

}  // namespace companion
