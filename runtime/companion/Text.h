// Text helpers of the companion library: UTF-8 and UTF-16, case folding for search, version
// comparison, and copying into the records' fixed text fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace companion {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// Case-folded copy for case-insensitive search (Chinese passes through unchanged).
std::wstring FoldCase(std::wstring_view text);
// A key that orders names as the user's locale sorts them.
std::string SortKey(const std::wstring& text);
// Compares dotted versions numerically part by part ("1.10" > "1.9"; missing parts are 0).
int CompareVersions(std::wstring_view a, std::wstring_view b);
// True when text fits a field of room characters with its terminator.
inline bool Fits(const std::wstring& text, size_t room) { return text.size() < room; }
// Copies text into a zero-filled field; a text that does not fit is cut (callers check Fits
// first wherever cutting is not acceptable).
void CopyField(wchar_t* field, size_t room, std::wstring_view text);
template <size_t N>
void CopyField(wchar_t (&field)[N], std::wstring_view text) {
  CopyField(field, N, text);
}
// Copies prefix and then text, decoded from UTF-8, into a zero-filled field, cut as CopyField
// cuts.
void CopyUtf8Field(wchar_t* field, size_t room, std::wstring_view prefix, std::string_view text);

}  // namespace companion
