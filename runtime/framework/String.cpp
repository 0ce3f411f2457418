// CString: a shared, copy-on-write block of UTF-16 text with a reference count.
#include "platform/framework/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <utility>

// Holds text in one heap block of header plus characters, which several strings share until one of
// them changes. A null m_block stands for the empty string, and the readers handle it. Copying
// adds a reference and Release drops one, freeing the block with the last. Writers go through
// MakeUnique, or build a separate string and move it in, so other holders keep their text. Direct
// writing is a pair of calls: GetBuffer hands out the characters, then ReleaseBuffer records the
// length.
struct CString::Block {
  // Counts the strings holding this block; changed with interlocked calls when strings are copied
  // or released.
  volatile LONG refs;
  int length;
  // Characters available without the terminator, whose place is the one element of text already
  // inside sizeof(Block).
  int capacity;
  wchar_t text[1];

  static Block* Make(int capacity) {
    // The upper limit keeps the byte size, header included, below 2^31.
    if (capacity < 0 || capacity > 0x3FFFFFF0) return nullptr;
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + sizeof(wchar_t) * capacity));
    if (!b) return nullptr;
    b->refs = 1;
    b->length = 0;
    b->capacity = capacity;
    b->text[0] = 0;
    return b;
  }
};

CString::CString() = default;
CString::CString(const CString& other) : m_block(other.m_block) {
  if (m_block) InterlockedIncrement(&m_block->refs);
}
// Takes over the reference, so the count stays the same and other is left empty.
CString::CString(CString&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
CString::CString(const wchar_t* text) { SetText(text, text ? (int)wcslen(text) : 0); }
CString::CString(const wchar_t* text, int length) { SetText(text, text ? length : 0); }
CString::CString(const char* text) {
  if (!text || !*text) return;
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // The source length of -1 makes n include the terminator, so 1 means no text and 0 means
  // failure.
  if (n <= 1) return;
  wchar_t* buf = GetBuffer(n);
  MultiByteToWideChar(CP_ACP, 0, text, -1, buf, n);
  ReleaseBuffer(n - 1);
}
CString::CString(wchar_t ch, int repeat) {
  if (repeat <= 0) return;
  wchar_t* buf = GetBuffer(repeat);
  for (int i = 0; i < repeat; ++i) buf[i] = ch;
  ReleaseBuffer(repeat);
}
CString::~CString() { Release(); }

CString& CString::operator=(const CString& other) {
  // Strings already sharing a block need no work, which also covers self-assignment.
  if (m_block != other.m_block) {
    if (other.m_block) InterlockedIncrement(&other.m_block->refs);
    Release();
    m_block = other.m_block;
  }
  return *this;
}
CString& CString::operator=(CString&& other) noexcept {
  if (this != &other) {
    Release();
    m_block = other.m_block;
    other.m_block = nullptr;
  }
  return *this;
}
CString& CString::operator=(const wchar_t* text) {
  // The copy is complete before the old block is released, so text may point into this very
  // string.
  CString copy(text);
  return *this = std::move(copy);
}
CString& CString::operator=(const char* text) {
  CString copy(text);
  return *this = std::move(copy);
}
CString& CString::operator=(wchar_t ch) {
  CString copy(ch, 1);
  return *this = std::move(copy);
}

// Gives up this string's reference; whoever brings the count to zero frees the block.
void CString::Release() {
  if (m_block && InterlockedDecrement(&m_block->refs) == 0) std::free(m_block);
  m_block = nullptr;
}

// Makes the block our own with room for capacity characters, keeping the text.
void CString::MakeUnique(int capacity) {
  int len = GetLength();
  if (capacity < len) capacity = len;
  if (m_block && m_block->refs == 1 && m_block->capacity >= capacity) return;
  int grow = capacity;
  // A sole owner that outgrows its block at least doubles it, so repeated appends copy less often:
  // from capacity 10, a need of 11 gives 20 and a need of 25 gives 25. A shared block is copied at
  // just the size asked for.
  if (m_block && m_block->refs == 1 && capacity < m_block->capacity * 2) grow = m_block->capacity * 2;
  Block* b = Block::Make(grow);
  if (!b) return;
  // Must come before Release, which may free the block being read.
  if (len) std::memcpy(b->text, m_block->text, sizeof(wchar_t) * len);
  b->length = len;
  b->text[len] = 0;
  Release();
  m_block = b;
}

// Replaces the whole text with a fresh block, so a shared one is never written. The characters are
// copied before Release, because text may lie in the old block. If no block can be made, the old
// text stays.
void CString::SetText(const wchar_t* text, int length) {
  if (length <= 0) {
    Release();
    return;
  }
  Block* b = Block::Make(length);
  if (!b) return;
  std::memcpy(b->text, text, sizeof(wchar_t) * length);
  b->text[length] = 0;
  b->length = length;
  Release();
  m_block = b;
}

int CString::GetLength() const { return m_block ? m_block->length : 0; }
void CString::Empty() { Release(); }
// The result is never null, but it points into the block and lasts only while that block is held.
const wchar_t* CString::GetString() const { return m_block ? m_block->text : L""; }
wchar_t CString::GetAt(int index) const { return (index >= 0 && index < GetLength()) ? m_block->text[index] : 0; }
void CString::SetAt(int index, wchar_t ch) {
  if (index < 0 || index >= GetLength()) return;
  // Separates this string from others sharing the block, which would otherwise change as well.
  MakeUnique(GetLength());
  m_block->text[index] = ch;
}
long CString::GetRefCount() const { return m_block ? m_block->refs : 0; }

// Existing text is kept, and room for it is guaranteed even when minLength is smaller. After
// writing, the caller calls ReleaseBuffer, since the stored length is not updated by the writing
// itself.
wchar_t* CString::GetBuffer(int minLength) {
  if (minLength < GetLength()) minLength = GetLength();
  // Asking for at least one character gives even an empty string a block to write to.
  if (minLength == 0) minLength = 1;
  MakeUnique(minLength);
  if (!m_block) {
    static wchar_t dummy[1];
    dummy[0] = 0;
    return dummy;
  }
  return m_block->text;
}
// Records the length at once, for callers that fill exactly length characters and so need no
// ReleaseBuffer.
wchar_t* CString::GetBufferSetLength(int length) {
  wchar_t* p = GetBuffer(length);
  if (m_block) {
    m_block->length = length;
    m_block->text[length] = 0;
  }
  return p;
}
void CString::ReleaseBuffer(int newLength) {
  if (!m_block) return;
  // A negative length means "up to the first null", searched no further than the capacity.
  if (newLength < 0) newLength = (int)wcsnlen(m_block->text, m_block->capacity);
  if (newLength > m_block->capacity) newLength = m_block->capacity;
  m_block->length = newLength;
  m_block->text[newLength] = 0;
  // Returns an empty result to the null-block form.
  if (newLength == 0) Release();
}

void CString::Append(const wchar_t* text, int length) {
  if (!text || length <= 0) return;
  int len = GetLength();
  // MakeUnique could free the block that text points into, so such text is copied out first and
  // appended from the copy.
  if (m_block && text >= m_block->text && text <= m_block->text + len) {
    CString copy(text, length);  // appending part of itself
    Append(copy.GetString(), length);
    return;
  }
  MakeUnique(len + length);
  if (!m_block) return;
  std::memcpy(m_block->text + len, text, sizeof(wchar_t) * length);
  m_block->length = len + length;
  m_block->text[len + length] = 0;
}
CString& CString::operator+=(const CString& text) {
  // An empty string just shares the other's block instead of copying characters.
  if (IsEmpty()) return *this = text;
  // The extra reference keeps the source characters alive through Append, also for s += s.
  CString keep(text);
  Append(keep.GetString(), keep.GetLength());
  return *this;
}
CString& CString::operator+=(const wchar_t* text) {
  if (text) Append(text, (int)wcslen(text));
  return *this;
}
CString& CString::operator+=(wchar_t ch) {
  Append(&ch, 1);
  return *this;
}

// The Windows C run time's wide printf: %s is wide, %S narrow.
void CString::FormatV(const wchar_t* format, va_list args) {
  if (!format) {
    Empty();
    return;
  }
  // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real
  // formatting.
  va_list copy;
  va_copy(copy, args);
  int n = _vscwprintf(format, copy);
  va_end(copy);
  if (n <= 0) {
    Empty();
    return;
  }
  // Formatting goes into a separate string because an argument may point to this string's own
  // text, as in s.FormatText(L"%s!", s.GetString()).
  CString out;
  wchar_t* buf = out.GetBuffer(n);
  // GetBuffer(n) has room for n characters plus the terminator, hence n + 1.
  _vsnwprintf(buf, n + 1, format, args);
  out.ReleaseBuffer(n);
  *this = std::move(out);
}
void CString::FormatText(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}
void CString::AppendFormatText(const wchar_t* format, ...) {
  CString part;
  va_list args;
  va_start(args, format);
  part.FormatV(format, args);
  va_end(args);
  *this += part;
}

int CString::Compare(const wchar_t* text) const { return wcscmp(GetString(), text ? text : L""); }
int CString::CompareNoCase(const wchar_t* text) const { return _wcsicmp(GetString(), text ? text : L""); }
int CString::Find(const wchar_t* sub, int start) const {
  // A start equal to the length is accepted here, so an empty sub is found at the very end; the
  // single-character Find refuses it.
  if (!sub || start < 0 || start > GetLength()) return -1;
  const wchar_t* p = wcsstr(GetString() + start, sub);
  return p ? (int)(p - GetString()) : -1;
}
int CString::Find(wchar_t ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  const wchar_t* p = wcschr(GetString() + start, ch);
  return p ? (int)(p - GetString()) : -1;
}
int CString::ReverseFind(wchar_t ch) const {
  const wchar_t* p = wcsrchr(GetString(), ch);
  // wcsrchr finds the terminator when ch is 0; the test on ch turns that into "not found".
  return (p && ch) ? (int)(p - GetString()) : -1;
}
int CString::FindOneOf(const wchar_t* chars) const {
  if (!chars) return -1;
  // wcscspn gives the full length when none of chars occurs, which becomes -1 below.
  size_t n = wcscspn(GetString(), chars);
  return (int)n < GetLength() ? (int)n : -1;
}
CString CString::Left(int count) const {
  if (count <= 0) return CString();
  // Asking for everything shares the block rather than copying it.
  if (count >= GetLength()) return *this;
  return CString(GetString(), count);
}
CString CString::Right(int count) const {
  if (count <= 0) return CString();
  if (count >= GetLength()) return *this;
  return CString(GetString() + GetLength() - count, count);
}
CString CString::Mid(int first) const { return Mid(first, GetLength()); }
CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (first >= GetLength() || count <= 0) return CString();
  // Compares with what remains instead of adding first and count, which could overflow: length 5,
  // first 3 and count 10 give 2.
  if (count > GetLength() - first) count = GetLength() - first;
  if (first == 0 && count == GetLength()) return *this;
  return CString(GetString() + first, count);
}
// The caller passes start back in unchanged until it turns -1, which marks the end. Runs of
// delimiters yield no empty tokens: "a,,b" split at "," gives "a" with start 2, then "b" with
// start 5, then an empty string with start -1.
CString CString::Tokenize(const wchar_t* delimiters, int& start) const {
  if (start < 0 || !delimiters) {
    start = -1;
    return CString();
  }
  const wchar_t* s = GetString();
  int len = GetLength();
  while (start < len && wcschr(delimiters, s[start])) ++start;
  if (start >= len) {
    start = -1;
    return CString();
  }
  int end = start;
  while (end < len && !wcschr(delimiters, s[end])) ++end;
  CString token(s + start, end - start);
  // Steps over the delimiter; after the last token this lies past the end, and the next call
  // reports -1.
  start = end + 1;
  return token;
}
CString& CString::MakeLower() {
  if (!IsEmpty()) {
    // The conversion works in place, so the block must not be shared.
    MakeUnique(GetLength());
    CharLowerBuffW(m_block->text, m_block->length);
  }
  return *this;
}
CString& CString::MakeUpper() {
  if (!IsEmpty()) {
    MakeUnique(GetLength());
    CharUpperBuffW(m_block->text, m_block->length);
  }
  return *this;
}
CString& CString::TrimLeft() {
  int i = 0;
  while (i < GetLength() && iswspace(GetAt(i))) ++i;
  if (i) *this = Mid(i);
  return *this;
}
CString& CString::TrimRight() {
  int n = GetLength();
  while (n > 0 && iswspace(GetAt(n - 1))) --n;
  if (n != GetLength()) *this = Left(n);
  return *this;
}
// Trimming the right end first leaves less text for TrimLeft to copy.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::TrimLeft(wchar_t ch) {
  int i = 0;
  while (i < GetLength() && GetAt(i) == ch) ++i;
  if (i) *this = Mid(i);
  return *this;
}
CString& CString::TrimRight(wchar_t ch) {
  int n = GetLength();
  while (n > 0 && GetAt(n - 1) == ch) --n;
  if (n != GetLength()) *this = Left(n);
  return *this;
}
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
// Builds the result aside while searching the unchanged original, so inserted text is not searched
// again. Matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba" and returns 1. A null
// newText simply removes the matches.
int CString::Replace(const wchar_t* oldText, const wchar_t* newText) {
  if (!oldText || !*oldText || IsEmpty()) return 0;
  int oldLen = (int)wcslen(oldText);
  CString out;
  int count = 0, pos = 0;
  for (;;) {
    int at = Find(oldText, pos);
    if (at < 0) break;
    out.Append(GetString() + pos, at - pos);
    out += newText;
    pos = at + oldLen;
    ++count;
  }
  if (count) {
    // Adds the tail after the last match; without any match the string keeps its block.
    out.Append(GetString() + pos, GetLength() - pos);
    *this = std::move(out);
  }
  return count;
}
int CString::Replace(wchar_t oldCh, wchar_t newCh) {
  int count = 0;
  for (int i = 0; i < GetLength(); ++i)
    if (GetAt(i) == oldCh) {
      // The first hit detaches a shared block; later ones write to the same private block.
      SetAt(i, newCh);
      ++count;
    }
  return count;
}
int CString::Remove(wchar_t ch) {
  CString out;
  int count = 0;
  for (int i = 0; i < GetLength(); ++i) {
    if (GetAt(i) == ch)
      ++count;
    else
      out += GetAt(i);
  }
  if (count) *this = std::move(out);
  return count;
}
int CString::Insert(int index, const wchar_t* text) {
  if (index < 0) index = 0;
  if (index > GetLength()) index = GetLength();
  // The pieces are joined in a new string, so text may point into this one. An index beyond either
  // end has been moved to that end.
  CString out = Left(index);
  out += text;
  out += Mid(index);
  *this = std::move(out);
  return GetLength();
}
int CString::Insert(int index, wchar_t ch) {
  wchar_t t[2] = {ch, 0};
  return Insert(index, t);
}
int CString::Delete(int index, int count) {
  // An index outside the text or a count below 1 changes nothing and returns the current length.
  if (index < 0 || index >= GetLength() || count <= 0) return GetLength();
  CString out = Left(index);
  out += Mid(index + count);
  *this = std::move(out);
  return GetLength();
}

CString operator+(const CString& a, const CString& b) {
  // Shares a's block at first; the append then gives r its own, leaving a as it was.
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, const wchar_t* b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const wchar_t* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, wchar_t b) {
  CString r(a);
  r += b;
  return r;
}
bool operator==(const CString& a, const CString& b) {
  // Unequal lengths settle the answer without reading the characters.
  return a.GetLength() == b.GetLength() && wcscmp(a.GetString(), b.GetString()) == 0;
}
bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
bool operator==(const wchar_t* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
bool operator!=(const wchar_t* a, const CString& b) { return !(a == b); }
// Orders by character code, not by locale, so "Z" comes before "a".
bool operator<(const CString& a, const CString& b) { return wcscmp(a.GetString(), b.GetString()) < 0; }
