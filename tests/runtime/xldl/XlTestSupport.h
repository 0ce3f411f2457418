// Helpers of the engine and download manager tests: the test server's folder and URLs, files
// with random content, server counters, and bounded waits.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace xltest {

inline std::wstring Env(const wchar_t* name) {
  wchar_t value[1024];
  DWORD n = GetEnvironmentVariableW(name, value, 1024);
  return (n > 0 && n < 1024) ? std::wstring(value, n) : std::wstring();
}

// The folder the test server serves (a Windows path onto the host folder).
inline std::wstring WwwFolder() { return Env(L"VANDREL_XLDL_WWW"); }
inline std::wstring BaseUrl() { return L"http://127.0.0.1:" + Env(L"VANDREL_XLDL_PORT") + L"/"; }

inline std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

inline std::vector<char> RandomBytes(size_t size, unsigned seed) {
  std::vector<char> data(size);
  std::mt19937 random(seed);
  for (size_t i = 0; i < size; i += 4) {
    uint32_t v = random();
    for (size_t k = 0; k < 4 && i + k < size; ++k) data[i + k] = static_cast<char>(v >> (8 * k));
  }
  return data;
}

inline bool WriteWholeFile(const std::wstring& path, const std::vector<char>& data) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = data.empty() || WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == data.size();
}

inline bool ReadWholeFile(const std::wstring& path, std::vector<char>* data) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  GetFileSizeEx(file, &size);
  data->assign(static_cast<size_t>(size.QuadPart), 0);
  DWORD read = 0;
  BOOL ok = data->empty() || ReadFile(file, data->data(), static_cast<DWORD>(data->size()), &read, nullptr);
  CloseHandle(file);
  return ok && read == data->size();
}

inline bool FileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty folder of this test's own under the working directory.
inline std::wstring FreshFolder(const std::wstring& name) {
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::wstring folder = std::wstring(cwd) + L"\\xldl-out\\" + name;
  CreateDirectoryW((std::wstring(cwd) + L"\\xldl-out").c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return folder;
}

// The body of a GET to the test server, or empty text.
inline std::string HttpGet(const std::wstring& url) {
  std::string body;
  HINTERNET session = InternetOpenW(L"xltest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (!session) return body;
  HINTERNET request =
      InternetOpenUrlW(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (request) {
    char buffer[4096];
    DWORD got = 0;
    while (InternetReadFile(request, buffer, sizeof(buffer), &got) && got > 0) body.append(buffer, got);
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
  return body;
}

// A number field of the server's counters for a tag ("requests", "bytes", "max_active").
inline int64_t ServerCounter(const std::wstring& tag, const char* field) {
  std::string json = HttpGet(BaseUrl() + L"stats?tag=" + tag);
  std::string key = std::string("\"") + field + "\": ";
  size_t at = json.find(key);
  return at == std::string::npos ? -1 : std::atoll(json.c_str() + at + key.size());
}

// The byte ranges the server sent for a tag, as [first, end) pairs.
inline std::vector<std::pair<int64_t, int64_t>> ServerRanges(const std::wstring& tag) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  std::string json = HttpGet(BaseUrl() + L"stats?tag=" + tag);
  size_t at = json.find("\"ranges\": [");
  if (at == std::string::npos) return ranges;
  const char* p = json.c_str() + at + 11;
  while (*p) {
    const char* open = strchr(p, '[');
    if (!open) break;
    char* next = nullptr;
    int64_t first = std::strtoll(open + 1, &next, 10);
    int64_t end = std::strtoll(next + 1, &next, 10);
    ranges.emplace_back(first, end);
    p = next;
  }
  return ranges;
}

// The finished ranges a resume side file lists ("done a-b c-d").
inline std::vector<std::pair<int64_t, int64_t>> ResumeDoneRanges(const std::wstring& path) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  std::vector<char> data;
  if (!ReadWholeFile(path, &data)) return ranges;
  std::string text(data.begin(), data.end());
  size_t at = text.find("\ndone");
  if (at == std::string::npos) return ranges;
  const char* p = text.c_str() + at + 5;
  while (*p == ' ') {
    char* next = nullptr;
    int64_t first = std::strtoll(p + 1, &next, 10);
    if (*next != '-') break;
    int64_t end = std::strtoll(next + 1, &next, 10);
    ranges.emplace_back(first, end);
    p = next;
  }
  return ranges;
}

// True when a range the server sent after index `from` overlaps a finished range: a resumed
// download fetched again what it had.
inline bool RefetchedDoneBytes(const std::vector<std::pair<int64_t, int64_t>>& sent, size_t from,
                               const std::vector<std::pair<int64_t, int64_t>>& done) {
  for (size_t i = from; i < sent.size(); ++i) {
    for (auto& d : done) {
      if (sent[i].first < d.second && d.first < sent[i].second) return true;
    }
  }
  return false;
}

// Polls until condition holds or the bound runs out; the result of the last poll.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000, int pollMs = 50) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
}

}  // namespace xltest
