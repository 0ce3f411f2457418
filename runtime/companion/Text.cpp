// Text helpers of the companion library.
#include "runtime/companion/Text.h"

#include <windows.h>

#include <cwctype>

namespace companion {

// Converts, normalises and compares strings held by the caller, keeping no state between calls.
// The two converters call Windows twice, first to measure and then to fill; a result of zero gives
// an empty string. SortKey falls back on FoldCase and WideToUtf8 when no locale key can be made,
// and CompareVersions consumes both its views through NextPart. The two field copiers write into a
// caller's buffer and end it with a null unless room is 0.
std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring FoldCase(std::wstring_view text) {
  std::wstring out(text);
  if (!out.empty()) CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

std::string SortKey(const std::wstring& text) {
  if (text.empty()) return {};
  int n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text.c_str(),
                       static_cast<int>(text.size()), nullptr, 0);
  // Without a locale key, case-folded UTF-8 still ignores case, though it orders by byte value.
  if (n <= 0) return WideToUtf8(FoldCase(text));
  std::string key(n, '\0');
  // With LCMAP_SORTKEY the output is bytes and n counts bytes, hence the cast of a char buffer.
  LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text.c_str(), static_cast<int>(text.size()),
               reinterpret_cast<LPWSTR>(key.data()), n);
  while (!key.empty() && key.back() == '\0') key.pop_back();
  return key;
}

namespace {

// Splits at the next '.', '-', '_' or space; returns the numeric value of the part's leading
// digits (a part without digits counts 0).
unsigned long long NextPart(std::wstring_view& rest) {
  unsigned long long value = 0;
  size_t i = 0;
  while (i < rest.size() && iswdigit(rest[i])) {
    // Digits stop counting once the value reaches 10^12, so it stays below 10^13 and cannot
    // overflow.
    if (value < 1000000000000ULL) value = value * 10 + (rest[i] - L'0');
    ++i;
  }
  while (i < rest.size() && rest[i] != L'.' && rest[i] != L'-' && rest[i] != L'_' && rest[i] != L' ') ++i;
  // Drops the separator too, so a non-empty rest shrinks on each call and the loop in
  // CompareVersions ends.
  rest.remove_prefix(i < rest.size() ? i + 1 : i);
  return value;
}

}  // namespace

// An exhausted side yields 0 from NextPart, so "1" equals "1.0", while "1.10" against "1.9" is
// decided by 10 > 9.
int CompareVersions(std::wstring_view a, std::wstring_view b) {
  while (!a.empty() || !b.empty()) {
    unsigned long long x = NextPart(a), y = NextPart(b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

void CopyField(wchar_t* field, size_t room, std::wstring_view text) {
  if (room == 0) return;
  size_t n = text.size() < room ? text.size() : room - 1;
  // Never leave half of a surrogate pair at the cut.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) field[i] = text[i];
  field[n] = L'\0';
}

void CopyUtf8Field(wchar_t* field, size_t room, std::wstring_view prefix, std::string_view text) {
  if (room == 0) return;
  const size_t last = room - 1;
  size_t n = 0;
  auto put = [&](unsigned cp) {
    size_t units = cp >= 0x10000 ? 2 : 1;
    // A code point goes in whole or not at all, so a pair is not split at the end.
    if (n + units > last) return false;
    if (units == 2) {
      // For U+1F600 the offset is 0xF600, giving 0xD83D here and 0xDE00 below.
      field[n++] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      field[n++] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      field[n++] = static_cast<wchar_t>(cp);
    }
    return true;
  };
  bool room_left = true;
  for (size_t i = 0; i < prefix.size() && room_left; ++i) {
    wchar_t c = prefix[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < prefix.size()) {
      if (n + 2 > last) break;
      field[n++] = c;
      field[n++] = prefix[++i];
    } else {
      room_left = put(c);
    }
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (room_left && p < end) {
    unsigned c = *p;
    int count = c < 0x80                   ? 1
                : (c >= 0xC2 && c <= 0xDF) ? 2
                : (c >= 0xE0 && c <= 0xEF) ? 3
                : (c >= 0xF0 && c <= 0xF4) ? 4
                                           : 0;
    // Masks off the length bits of the lead byte: E4 BD A0 starts as 4, then becomes 0x13D and
    // 0x4F60.
    unsigned cp = count <= 1 ? c : c & (0x7F >> count);
    // The length check comes before the loop so that a sequence cut short by the end is not read
    // past it.
    bool valid = count > 0 && end - p >= count;
    for (int k = 1; valid && k < count; ++k) {
      if ((p[k] & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    // What is not UTF-8 shows as the replacement character, a byte at a time.
    if (!valid) {
      cp = 0xFFFD;
      count = 1;
    }
    room_left = put(cp);
    p += count;
  }
  field[n] = L'\0';
}

}  // namespace companion
