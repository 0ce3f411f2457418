// CString: the framework's reference-counted UTF-16 string. Copies share one buffer until one
// of them changes it. Format follows the Windows wide printf: "%s" is wide text, "%S" narrow
// text in the ANSI code page.
#pragma once

#include <windows.h>

#include <utility>

class CString;
// Arguments of the printf-style operations: a CString passed through "..." would arrive as
// the address of a copy, so it is turned into its text first; everything else passes as it is.
template <class T>
inline T&& CStringVarArg(T&& value) {
  return std::forward<T>(value);
}
const wchar_t* CStringVarArg(const CString& s);
const wchar_t* CStringVarArg(CString& s);
const wchar_t* CStringVarArg(CString&& s);

class CString {
 public:
  CString();
  CString(const CString& other);
  CString(CString&& other) noexcept;
  CString(const wchar_t* text);
  CString(const wchar_t* text, int length);
  // Narrow text in the ANSI code page.
  CString(const char* text);
  CString(wchar_t ch, int repeat = 1);
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(CString&& other) noexcept;
  CString& operator=(const wchar_t* text);
  CString& operator=(const char* text);
  CString& operator=(wchar_t ch);

  int GetLength() const;
  bool IsEmpty() const { return GetLength() == 0; }
  void Empty();
  operator const wchar_t*() const { return GetString(); }
  const wchar_t* GetString() const;
  wchar_t GetAt(int index) const;
  wchar_t operator[](int index) const { return GetAt(index); }
  void SetAt(int index, wchar_t ch);

  // A writable buffer of at least minLength characters plus a terminator; ReleaseBuffer
  // takes the length up to the first zero (or the given length).
  wchar_t* GetBuffer(int minLength = 0);
  wchar_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  CString& operator+=(const CString& text);
  CString& operator+=(const wchar_t* text);
  CString& operator+=(wchar_t ch);
  void Append(const wchar_t* text, int length);
  void AppendChar(wchar_t ch) { *this += ch; }

  // A CString among the arguments is handed on as its text, as "%s" expects.
  template <class... Args>
  void Format(const wchar_t* format, Args&&... args) {
    FormatText(format, CStringVarArg(std::forward<Args>(args))...);
  }
  template <class... Args>
  void AppendFormat(const wchar_t* format, Args&&... args) {
    AppendFormatText(format, CStringVarArg(std::forward<Args>(args))...);
  }
  void FormatText(const wchar_t* format, ...);
  void AppendFormatText(const wchar_t* format, ...);
  void FormatV(const wchar_t* format, va_list args);

  int Compare(const wchar_t* text) const;
  int CompareNoCase(const wchar_t* text) const;
  int Find(const wchar_t* sub, int start = 0) const;
  int Find(wchar_t ch, int start = 0) const;
  int ReverseFind(wchar_t ch) const;
  int FindOneOf(const wchar_t* chars) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Tokenize(const wchar_t* delimiters, int& start) const;
  CString& MakeLower();
  CString& MakeUpper();
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim(wchar_t ch);
  CString& TrimLeft(wchar_t ch);
  CString& TrimRight(wchar_t ch);
  int Replace(const wchar_t* oldText, const wchar_t* newText);
  int Replace(wchar_t oldCh, wchar_t newCh);
  int Remove(wchar_t ch);
  int Insert(int index, const wchar_t* text);
  int Insert(int index, wchar_t ch);
  int Delete(int index, int count = 1);

  // For tests and diagnostics: how many strings share this buffer (0 for the empty string).
  long GetRefCount() const;

 private:
  struct Block;
  Block* m_block = nullptr;

  void Release();
  void MakeUnique(int capacity);
  void SetText(const wchar_t* text, int length);
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const wchar_t* b);
CString operator+(const wchar_t* a, const CString& b);
CString operator+(const CString& a, wchar_t b);
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const wchar_t* b);
bool operator==(const wchar_t* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const wchar_t* b);
bool operator!=(const wchar_t* a, const CString& b);
bool operator<(const CString& a, const CString& b);

using CStringW = CString;

inline const wchar_t* CStringVarArg(const CString& s) { return s.GetString(); }
inline const wchar_t* CStringVarArg(CString& s) { return s.GetString(); }
inline const wchar_t* CStringVarArg(CString&& s) { return s.GetString(); }
