// CSmallWString: the program's wide string with a 64-character buffer inside the object. Texts
// of up to 62 characters cost no heap memory; longer ones live in a malloc block of exactly
// 2 x (length + 1) bytes, freed as soon as the text fits inside again.
#pragma once

#include <cstddef>

class CSmallWString {
 public:
  static constexpr int kInnerChars = 64;
  // The longest text kept in the inner buffer (the 64th element is never written).
  static constexpr int kInnerMaxLength = 62;

  CSmallWString();
  explicit CSmallWString(wchar_t ch);
  CSmallWString(const wchar_t* text, int length);
  CSmallWString(const CSmallWString& other);
  ~CSmallWString();

  // The core every other operation rests on. A null text is the empty text; a negative length
  // means the text's own length. The text may lie inside this string.
  void AssignN(const wchar_t* text, int length);
  void AppendImpl(const wchar_t* text);

  CSmallWString& Assign(const wchar_t* text);
  CSmallWString& Assign(wchar_t ch);
  // Narrow text in the ANSI code page.
  CSmallWString& Assign(const char* text);
  CSmallWString& operator=(const CSmallWString& other);
  CSmallWString& operator=(const wchar_t* text) { return Assign(text); }

  CSmallWString& Append(const wchar_t* text);
  CSmallWString& Append(const char* text);
  CSmallWString& Append(const CSmallWString& other);
  CSmallWString& Append(wchar_t ch);
  CSmallWString& operator+=(const wchar_t* text) { return Append(text); }
  CSmallWString& operator+=(const CSmallWString& other) { return Append(other); }
  CSmallWString& operator+=(wchar_t ch) { return Append(ch); }

  int GetLength() const;
  const wchar_t* GetString() const { return m_text; }
  // The text as raw bytes, for the registry and the folder browser.
  const unsigned char* GetData() const { return reinterpret_cast<const unsigned char*>(m_text); }
  bool IsEmpty() const { return m_text[0] == 0; }
  operator const wchar_t*() const { return m_text; }
  // Empties the string; always 0.
  int Empty();

  // Element access; the index must lie within the text.
  wchar_t GetAt(int index) const { return m_text[index]; }
  wchar_t operator[](int index) const { return m_text[index]; }
  wchar_t& operator[](int index) { return m_text[index]; }
  void SetAt(int index, wchar_t ch) { m_text[index] = ch; }

  // -1, 0 or 1 by the first differing character (unsigned 16-bit order); a prefix is the lesser.
  int Compare(const wchar_t* text) const;
  int CompareNoCase(const wchar_t* text) const;
  bool operator==(const wchar_t* text) const { return Compare(text) == 0; }
  bool operator!=(const wchar_t* text) const { return Compare(text) != 0; }
  bool operator<(const wchar_t* text) const { return Compare(text) < 0; }
  bool operator<=(const wchar_t* text) const { return Compare(text) <= 0; }
  bool operator>(const wchar_t* text) const { return Compare(text) > 0; }
  bool operator>=(const wchar_t* text) const { return Compare(text) >= 0; }

  CSmallWString& MakeUpper();
  CSmallWString& MakeLower();

  // Index of the first match at or after start, or -1.
  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* text, int start = 0) const;
  int ReverseFind(wchar_t ch) const;

  CSmallWString Left(int count) const;
  CSmallWString Mid(int start, int count = -1) const;
  CSmallWString Right(int count) const;
  // Replaces every occurrence, left to right; returns how many were replaced.
  int Replace(const wchar_t* oldText, const wchar_t* newText);

  // printf-style, any length; returns the number of characters formatted.
  int Format(const wchar_t* format, ...);
  // wvsprintfW-style (its own, smaller set of conversions); returns wvsprintfW's count.
  int FormatShort(const wchar_t* format, ...);

 private:
  bool IsInner() const { return m_text == m_inner; }
  void FreeBlock();
  // Makes the text's storage hold at least length characters and the terminator.
  void Reserve(int length, int keepChars);

  wchar_t* m_text = m_inner;
  wchar_t m_inner[kInnerChars] = {};
};

CSmallWString operator+(const CSmallWString& a, const CSmallWString& b);
CSmallWString operator+(const CSmallWString& a, const wchar_t* b);

static_assert(sizeof(void*) != 4 || sizeof(CSmallWString) == 132, "CSmallWString layout");
