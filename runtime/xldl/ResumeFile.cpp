// Reading and writing of the resume side file.
#include "runtime/xldl/ResumeFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// Keeps the state of an unfinished download as text lines: a magic line, then a key, a space and a
// value on each. Load reads a file into a fresh record, checks it and normalises its ranges before
// replacing the current one; Save writes the same layout back. Remaining and DoneBytes work from
// the finished ranges and depend on these being sorted and free of overlaps, which Normalize
// provides.
const char kMagic[] = "vandrel-resume 1";
const DWORD kMaxResumeFileBytes = 1 << 20;

// The first call only measures, the second converts. Passing the explicit length keeps a
// terminator out of the result, and empty text returns early because the API rejects a length of
// 0.
std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Eighteen digits at most, so the value always fits in int64_t and strtoll cannot overflow. Signs
// and blanks fail as well.
bool ParseNumber(const std::string& text, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

bool ReadWholeFile(const std::wstring& path, std::string* content) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // The cap is tested before the buffer is sized, so an oversized file costs no memory.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < kMaxResumeFileBytes;
  if (ok) {
    content->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file counts as read here; Load then refuses it for lacking the magic line.
    ok = content->empty() || (ReadFile(file, content->data(), static_cast<DWORD>(content->size()), &read, nullptr) &&
                              read == content->size());
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

// With size 100, {50,120} {0,10} {10,20} becomes {0,20} {50,100}. A negative size means unknown
// and sets no upper bound. Ranges left empty by the clipping are dropped.
ByteRanges ResumeFile::Normalize(ByteRanges ranges, int64_t size) {
  ByteRanges clipped;
  for (auto& r : ranges) {
    int64_t first = std::max<int64_t>(0, r.first);
    int64_t second = size >= 0 ? std::min(r.second, size) : r.second;
    if (first < second) clipped.emplace_back(first, second);
  }
  std::sort(clipped.begin(), clipped.end());
  ByteRanges merged;
  for (auto& r : clipped) {
    // Sorting by start means a range can only join the last merged one. The larger end is kept,
    // since the new range may lie wholly inside it.
    if (!merged.empty() && r.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, r.second);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

// Walks the gaps between finished ranges: size 100 with {0,10} {50,60} gives {10,50} {60,100}.
// With an unknown size of -1 no tail is added.
ByteRanges ResumeFile::Remaining() const {
  ByteRanges remaining;
  int64_t at = 0;
  for (auto& r : done) {
    if (r.first > at) remaining.emplace_back(at, r.first);
    at = std::max(at, r.second);
  }
  if (size > at) remaining.emplace_back(at, size);
  return remaining;
}

int64_t ResumeFile::DoneBytes() const {
  int64_t total = 0;
  for (auto& r : done) total += r.second - r.first;
  return total;
}

// Everything is parsed into a separate record, so an early return leaves this one as it was. Lines
// with an unknown key are skipped, but url and size must be present.
bool ResumeFile::Load(const std::wstring& path) {
  std::string content;
  if (!ReadWholeFile(path, &content)) return false;
  std::istringstream lines(content);
  std::string line;
  if (!std::getline(lines, line) || line != kMagic) return false;
  ResumeFile loaded;
  bool haveUrl = false, haveSize = false;
  while (std::getline(lines, line)) {
    size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "url") {
      loaded.url = FromUtf8(value);
      haveUrl = true;
    } else if (key == "size") {
      if (!ParseNumber(value, &loaded.size)) return false;
      haveSize = true;
    } else if (key == "etag") {
      loaded.etag = FromUtf8(value);
    } else if (key == "last-modified") {
      loaded.lastModified = FromUtf8(value);
    } else if (key == "done") {
      std::istringstream items(value);
      std::string item;
      while (items >> item) {
        // Items are half-open like the ranges in memory: "0-100" covers bytes 0 to 99. One
        // malformed item rejects the whole file.
        size_t dash = item.find('-');
        int64_t first, second;
        if (dash == std::string::npos || !ParseNumber(item.substr(0, dash), &first) ||
            !ParseNumber(item.substr(dash + 1), &second) || second < first) {
          return false;
        }
        loaded.done.emplace_back(first, second);
      }
    }
  }
  if (!haveUrl || !haveSize) return false;
  loaded.done = Normalize(loaded.done, loaded.size);
  *this = loaded;
  return true;
}

bool ResumeFile::Save(const std::wstring& path) const {
  std::ostringstream out;
  out << kMagic << "\n";
  out << "url " << ToUtf8(url) << "\n";
  out << "size " << size << "\n";
  if (!etag.empty()) out << "etag " << ToUtf8(etag) << "\n";
  if (!lastModified.empty()) out << "last-modified " << ToUtf8(lastModified) << "\n";
  out << "done";
  for (auto& r : done) out << " " << r.first << "-" << r.second;
  out << "\n";
  const std::string text = out.str();
  const std::wstring staging = path + L".new";
  HANDLE file = CreateFileW(staging.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  // CloseHandle comes first so that it runs even after a failed write. The file was opened without
  // sharing, so it must be closed before it can be moved.
  ok = CloseHandle(file) && ok;
  if (ok) ok = MoveFileExW(staging.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileW(staging.c_str());
  return ok;
}
