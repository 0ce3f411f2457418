// Checks of the texts a task request brings, before any of them reaches the file system.
#include "runtime/xldl/FileNameRules.h"

#include <cwctype>

namespace {

// Turns fixed-size request fields into strings, judges whether a string may serve as a file name
// or a download URL, and joins folder and name. The checks only answer yes or no: they never
// repair a text, and one bad character rejects the whole of it. Scheme and device names are
// compared without regard to case by this helper, which needs both texts to end at the same
// position.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return i == a.size() && b[i] == 0;
}

// The stem ends at the first dot, so "con.tar.gz" is judged as "con". Spaces before that dot go
// too, which catches "NUL .txt".
bool IsReservedDeviceName(const std::wstring& name) {
  // Windows maps these to devices whatever extension follows ("nul.txt" is still NUL).
  std::wstring stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices) {
    if (EqualsNoCase(stem, device)) return true;
  }
  // Exactly four characters count: "COM1" and "lpt9.log" are reserved, "COM10" is not.
  if (stem.size() == 4 && (EqualsNoCase(stem.substr(0, 3), L"COM") || EqualsNoCase(stem.substr(0, 3), L"LPT")) &&
      stem[3] >= L'0' && stem[3] <= L'9') {
    return true;
  }
  return false;
}

}  // namespace

bool IsPlainFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (c < 32 || c == 127) return false;
    if (wcschr(L"\\/:*?\"<>|", c)) return false;
  }
  if (name.back() == L'.' || name.back() == L' ') return false;
  return !IsReservedDeviceName(name);
}

bool IsHttpUrl(const std::wstring& url) {
  size_t hostStart;
  if (url.size() > 7 && EqualsNoCase(url.substr(0, 7), L"http://")) {
    hostStart = 7;
  } else if (url.size() > 8 && EqualsNoCase(url.substr(0, 8), L"https://")) {
    hostStart = 8;
  } else {
    return false;
  }
  if (url[hostStart] == L'/' || url[hostStart] == L'?' || url[hostStart] == L'#') return false;
  for (wchar_t c : url) {
    if (c <= 32 || c == 127) return false;  // a URL with spaces or controls would change the request line
  }
  return true;
}

// Reads at most room characters and leaves *text untouched on failure. A text of exactly room
// characters fails, since its terminator would lie outside.
bool ReadField(const wchar_t* field, size_t room, std::wstring* text) {
  for (size_t i = 0; i < room; ++i) {
    if (field[i] == 0) {
      text->assign(field, i);
      return true;
    }
  }
  return false;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  wchar_t last = folder.back();
  return (last == L'\\' || last == L'/') ? folder + name : folder + L"\\" + name;
}
