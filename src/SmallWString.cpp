// CSmallWString: inner buffer for short texts, an exact-size malloc block for long ones. Every
// operation goes through AssignN and AppendImpl, which keep the threshold rules in one place.
#include "src/SmallWString.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// Narrow text in the ANSI code page, whole.
std::wstring AnsiToWide(const char* text) {
  UINT codePage = GetACP();
  // Length -1 makes the count include the terminator: "abc" gives 4, an empty text 1, a failed
  // conversion 0. The last two both give an empty result.
  int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text, -1, &wide[0], n);
  // The second call wrote the terminator too. It is cut off so that size() is the text's length,
  // which Assign hands to AssignN.
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

}  // namespace

CSmallWString::CSmallWString() = default;

CSmallWString::CSmallWString(wchar_t ch) { Assign(ch); }

CSmallWString::CSmallWString(const wchar_t* text, int length) { AssignN(text, length); }

// The copy gets storage of its own: m_text starts at this object's m_inner, never at the other's
// block.
CSmallWString::CSmallWString(const CSmallWString& other) { AssignN(other.m_text, -1); }

CSmallWString::~CSmallWString() { FreeBlock(); }

// Leaves m_inner's contents alone, so AssignN can fill the buffer first and release the block
// afterwards. Does nothing for an inner text.
void CSmallWString::FreeBlock() {
  if (!IsInner()) {
    std::free(m_text);
    m_text = m_inner;
  }
}

// Leaves m_text on the heap, possibly at a new address, so pointers into an old block are dead
// afterwards. keepChars matters only when the text moves out of m_inner; realloc carries the old
// contents over by itself. The caller writes the final terminator. For 100 characters the size is
// 202 bytes.
void CSmallWString::Reserve(int length, int keepChars) {
  size_t bytes = 2 * static_cast<size_t>(length) + 2;
  if (IsInner()) {
    wchar_t* block = static_cast<wchar_t*>(std::malloc(bytes));
    wmemcpy(block, m_inner, static_cast<size_t>(keepChars));
    block[keepChars] = 0;
    m_text = block;
  } else {
    m_text = static_cast<wchar_t*>(std::realloc(m_text, bytes));
  }
}

void CSmallWString::AssignN(const wchar_t* text, int length) {
  if (!text) text = L"";
  if (length < 0) length = static_cast<int>(wcslen(text));
  if (length <= kInnerMaxLength) {
    // Copy before the block goes: the text may lie inside it.
    wmemmove(m_inner, text, static_cast<size_t>(length));
    m_inner[length] = 0;
    // Also points m_text back at m_inner, which already holds the finished text.
    FreeBlock();
    return;
  }
  // No capacity is stored; the present length stands in for it, as the block holds at least that
  // much. Going from 200 to 100 characters reuses the block, and going on to 150 calls realloc
  // although the block had room.
  if (IsInner() || GetLength() < length) {
    // A text inside our own block must be found again after realloc moves the block.
    ptrdiff_t inside = -1;
    if (!IsInner() && text >= m_text && text < m_text + GetLength()) inside = text - m_text;
    Reserve(length, 0);
    if (inside >= 0) text = m_text + inside;
  }
  // wmemmove, because the source may overlap the target, as when a string is assigned its own
  // tail.
  wmemmove(m_text, text, static_cast<size_t>(length));
  m_text[length] = 0;
}

// text must not be null; the Append overloads see to that. Both lengths are taken before anything
// moves, so a string can be appended to itself: 40 and 40 give 80, and exactly 40 characters are
// copied even once the old terminator is overwritten.
void CSmallWString::AppendImpl(const wchar_t* text) {
  int current = GetLength();
  int added = static_cast<int>(wcslen(text));
  int total = current + added;
  if (total <= kInnerMaxLength) {
    if (!IsInner()) {
      // Only a heap text shortened in place gets here; it goes back inside.
      std::wstring joined(m_text, static_cast<size_t>(current));
      // Joined in a temporary because text may lie in the block that FreeBlock releases. A
      // 100-character text cut with SetAt(10, 0) and given 5 more ends as 15 characters in
      // m_inner.
      joined.append(text, static_cast<size_t>(added));
      FreeBlock();
      wmemcpy(m_inner, joined.data(), static_cast<size_t>(total));
    } else {
      wmemmove(m_inner + current, text, static_cast<size_t>(added));
    }
    m_inner[total] = 0;
    return;
  }
  ptrdiff_t inside = -1;
  // The end itself counts as inside (<=), so a pointer to the terminator is also carried over to
  // the moved block.
  if (!IsInner() && text >= m_text && text <= m_text + current) inside = text - m_text;
  // No slack is kept: past 62 characters, each append calls realloc or malloc.
  Reserve(total, current);
  if (inside >= 0) text = m_text + inside;
  wmemmove(m_text + current, text, static_cast<size_t>(added));
  m_text[total] = 0;
}

CSmallWString& CSmallWString::Assign(const wchar_t* text) {
  if (!text) {
    Empty();
  } else {
    AssignN(text, -1);
  }
  return *this;
}

// A ch of 0 gives the empty text.
CSmallWString& CSmallWString::Assign(wchar_t ch) {
  FreeBlock();
  m_inner[0] = ch;
  m_inner[1] = 0;
  return *this;
}

CSmallWString& CSmallWString::Assign(const char* text) {
  if (!text) {
    Empty();
  } else {
    std::wstring wide = AnsiToWide(text);
    AssignN(wide.c_str(), static_cast<int>(wide.size()));
  }
  return *this;
}

// Needs no test for self-assignment: AssignN then moves the text onto itself.
CSmallWString& CSmallWString::operator=(const CSmallWString& other) {
  AssignN(other.m_text, -1);
  return *this;
}

CSmallWString& CSmallWString::Append(const wchar_t* text) {
  if (text) AppendImpl(text);
  return *this;
}

CSmallWString& CSmallWString::Append(const char* text) {
  if (text) {
    std::wstring wide = AnsiToWide(text);
    AppendImpl(wide.c_str());
  }
  return *this;
}

CSmallWString& CSmallWString::Append(const CSmallWString& other) {
  AppendImpl(other.m_text);
  return *this;
}

CSmallWString& CSmallWString::Append(wchar_t ch) {
  wchar_t one[2] = {ch, 0};
  AppendImpl(one);
  return *this;
}

// Counted anew on each call, since a 0 written through SetAt or operator[] shortens the text
// unnoticed.
int CSmallWString::GetLength() const { return static_cast<int>(wcslen(m_text)); }

int CSmallWString::Empty() {
  FreeBlock();
  m_inner[0] = 0;
  return 0;
}

int CSmallWString::Compare(const wchar_t* text) const {
  if (!text) text = L"";
  const wchar_t* a = m_text;
  // Stops at the first difference or at the end of m_text. For "ab" against "abc" it leaves 0 and
  // 'c' to compare, which gives -1.
  while (*a && *a == *text) {
    ++a;
    ++text;
  }
  unsigned x = static_cast<unsigned short>(*a), y = static_cast<unsigned short>(*text);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Unlike Compare, only the sign of the result has a meaning.
int CSmallWString::CompareNoCase(const wchar_t* text) const { return _wcsicmp(m_text, text ? text : L""); }

CSmallWString& CSmallWString::MakeUpper() {
  _wcsupr(m_text);
  return *this;
}

CSmallWString& CSmallWString::MakeLower() {
  _wcslwr(m_text);
  return *this;
}

int CSmallWString::Find(wchar_t ch, int start) const {
  int length = GetLength();
  // Start 0 passes even for an empty text, where the search then finds nothing.
  if (start != 0 && (start < 0 || start >= length)) return -1;
  const wchar_t* hit = wcschr(m_text + start, ch);
  // wcschr also finds the terminator when ch is 0.
  return hit && *hit ? static_cast<int>(hit - m_text) : -1;
}

int CSmallWString::Find(const wchar_t* text, int start) const {
  // Here start may equal the length, so an empty text is found at the very end: in "abc" from 3
  // the answer is 3.
  if (!text || start < 0 || start > GetLength()) return -1;
  if (!*text) return start;
  const wchar_t* hit = wcsstr(m_text + start, text);
  return hit ? static_cast<int>(hit - m_text) : -1;
}

int CSmallWString::ReverseFind(wchar_t ch) const {
  if (ch == 0) return -1;
  const wchar_t* hit = wcsrchr(m_text, ch);
  return hit ? static_cast<int>(hit - m_text) : -1;
}

CSmallWString CSmallWString::Left(int count) const {
  // A negative count must become 0 here, as AssignN would take it to mean the whole text.
  if (count < 0) count = 0;
  int length = GetLength();
  return CSmallWString(m_text, count > length ? length : count);
}

CSmallWString CSmallWString::Mid(int start, int count) const {
  int length = GetLength();
  if (start < 0) start = 0;
  if (start > length) return CSmallWString();
  // Compared with length - start, because start + count could overflow for a huge count. In
  // "abcdef", start 4 and count 10 give 2, so "ef".
  if (count < 0 || count > length - start) count = length - start;
  if (count <= 0) return CSmallWString();
  return CSmallWString(m_text + start, count);
}

CSmallWString CSmallWString::Right(int count) const {
  int length = GetLength();
  if (count < 0) count = 0;
  if (count > length) count = length;
  return CSmallWString(m_text + length - count, count);
}

int CSmallWString::Replace(const wchar_t* oldText, const wchar_t* newText) {
  // An empty oldText would match without moving from forward, and the loop would not end.
  if (!oldText || !*oldText) return 0;
  if (!newText) newText = L"";
  size_t oldLength = wcslen(oldText);
  std::wstring result;
  int replaced = 0;
  const wchar_t* from = m_text;
  for (const wchar_t* hit = wcsstr(from, oldText); hit; hit = wcsstr(from, oldText)) {
    result.append(from, static_cast<size_t>(hit - from));
    result += newText;
    // The search goes on behind the match in the old text, so inserted text is not searched: "a"
    // to "aa" in "aba" gives "aabaa" and 2. m_text stays untouched until AssignN, so both
    // arguments may point into it.
    from = hit + oldLength;
    ++replaced;
  }
  if (replaced) {
    result += from;
    AssignN(result.c_str(), static_cast<int>(result.size()));
  }
  return replaced;
}

int CSmallWString::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  // Measuring uses up an argument list, so it works on a copy and args stays fresh for the real
  // formatting.
  va_copy(measure, args);
  // The count the text needs without its terminator (what _vsnwprintf answers for a null buffer).
  int count = _vscwprintf(format, measure);
  va_end(measure);
  // A format that cannot be measured leaves the string as it was.
  if (count < 0) {
    va_end(args);
    return count;
  }
  wchar_t* block = static_cast<wchar_t*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(wchar_t)));
  int written = _vsnwprintf(block, static_cast<size_t>(count) + 1, format, args);
  va_end(args);
  // Assigned only once the text is complete in its own block, so an argument may be this string's
  // own text.
  AssignN(block, -1);
  std::free(block);
  return written;
}

int CSmallWString::FormatShort(const wchar_t* format, ...) {
  // wvsprintfW writes at most 1024 characters and its terminator; the buffer takes them all.
  wchar_t buffer[1025] = {};
  va_list args;
  va_start(args, format);
  int count = wvsprintfW(buffer, format, args);
  va_end(args);
  AssignN(buffer, -1);
  return count;
}

CSmallWString operator+(const CSmallWString& a, const CSmallWString& b) {
  CSmallWString sum(a);
  sum.Append(b);
  return sum;
}

CSmallWString operator+(const CSmallWString& a, const wchar_t* b) {
  CSmallWString sum(a);
  sum.Append(b);
  return sum;
}
