// The shared free functions of OtherFun.h: paths, file tests, conversions, installer file
// names and file MD5. The download folder's functions are in OtherFunDownLoadPath.cpp.
#include "src/OtherFun.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/ModulePath.h"
#include "src/MD5.h"

int GetModuleDir(wchar_t* dir) {
  dir[0] = 0;
  std::wstring folder = vandrel::ModulePath();
  // A backslash in the first position is not looked at.
  size_t slash = folder.find_last_of(L'\\');
  if (slash != std::wstring::npos && slash > 0) folder.resize(slash);
  // A folder that does not fit is no folder: a cut one would name another place.
  if (folder.empty() || folder.size() >= MAX_PATH) return 0;
  wmemcpy(dir, folder.c_str(), folder.size() + 1);
  return 1;
}

int FileExistsA(const char* path) {
  SetLastError(0);
  FILE* file = std::fopen(path, "rb");
  if (file) {
    std::fclose(file);
    return 1;
  }
  // Only a missing file or folder counts as absent; a locked file is there.
  DWORD error = GetLastError();
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? 0 : 1;
}

int GetFileExtension(const wchar_t* text, wchar_t* extension, size_t extensionChars) {
  if (!text) return 0;
  const wchar_t* dot = wcsrchr(text, L'.');
  if (!dot) return 0;
  // A download URL is outside input: an extension that does not fit the caller's buffer is
  // refused whole rather than written past it.
  size_t length = wcslen(dot);
  if (length + 1 > extensionChars) return 0;
  wmemcpy(extension, dot, length + 1);
  return 1;
}

namespace {

// Characters that a Windows file name cannot hold, besides the control characters.
bool IsForbiddenInFileName(wchar_t ch) { return ch < 0x20 || wcschr(L"\\/:*?\"<>|", ch) != nullptr; }

// The last segment of a URL's path: after the scheme and host, before any query or fragment.
// A text without "://" is a path as it stands.
std::wstring LastPathSegment(const wchar_t* url) {
  std::wstring text = url ? url : L"";
  size_t cut = text.find_first_of(L"?#");
  if (cut != std::wstring::npos) text.resize(cut);
  size_t scheme = text.find(L"://");
  if (scheme != std::wstring::npos) {
    size_t pathStart = text.find(L'/', scheme + 3);
    text = pathStart == std::wstring::npos ? std::wstring() : text.substr(pathStart);
  }
  size_t slash = text.find_last_of(L"/\\");
  return slash == std::wstring::npos ? text : text.substr(slash + 1);
}

}  // namespace

CString BuildDownloadFileName(CString url, CString name) {
  // The extension comes from the file the path names, never from the host ("dl.example.com")
  // nor from a query or fragment ("?file=a.exe").
  wchar_t extension[MAX_PATH] = {};
  GetFileExtension(LastPathSegment(url).c_str(), extension);
  CString fileName;
  fileName.Format(L"%s%s", name.GetString(), extension);
  // The name and the extension come from the catalogue: keep the file inside the download
  // folder. A name of dots alone ("..") would name a folder, not a file.
  int length = fileName.GetLength();
  bool onlyDots = length > 0;
  for (int i = 0; i < length; ++i) {
    wchar_t ch = fileName.GetAt(i);
    if (IsForbiddenInFileName(ch)) fileName.SetAt(i, L'_');
    if (ch != L'.') onlyDots = false;
  }
  if (onlyDots) fileName.Replace(L'.', L'_');
  return fileName;
}

int GetFileMd5Hex(const char* path, std::string& md5) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  MD5_CTX context;
  unsigned char chunk[260];
  DWORD read = 0;
  BOOL ok = TRUE;
  // A read that fails part-way is a failure: the digest of part of a file would pass for the
  // digest of a different file.
  while ((ok = ReadFile(file, chunk, sizeof chunk, &read, nullptr)) && read > 0) context.Update(chunk, read);
  CloseHandle(file);
  if (!ok) return 0;
  unsigned char digest[16];
  context.Final(digest);
  char text[33] = {};
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  md5 = text;
  return 1;
}

int WideToMultiByteBuf(const wchar_t* text, char* buffer, int bufferBytes, UINT codePage) {
  if (!text || !buffer || bufferBytes <= 0) return 0;
  int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed > 0 && needed <= bufferBytes)
    WideCharToMultiByte(codePage, 0, text, -1, buffer, bufferBytes, nullptr, nullptr);
  return 0;
}

namespace {

int MultiByteToWideBuf(UINT codePage, const char* text, wchar_t* buffer, int bufferChars) {
  if (!text || !buffer || bufferChars <= 0) return 0;
  int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (needed > 0 && needed <= bufferChars) MultiByteToWideChar(codePage, 0, text, -1, buffer, bufferChars);
  return 0;
}

std::wstring MultiByteToWideString(const char* text, UINT codePage) {
  if (!text) return std::wstring();
  int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (needed <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(codePage, 0, text, -1, &wide[0], needed);
  wide.resize(static_cast<size_t>(needed - 1));
  return wide;
}

}  // namespace

int AnsiToWideBuf(const char* text, wchar_t* buffer, int bufferChars) {
  return MultiByteToWideBuf(CP_ACP, text, buffer, bufferChars);
}

int Utf8ToWideBuf(const char* text, wchar_t* buffer, int bufferChars) {
  return MultiByteToWideBuf(CP_UTF8, text, buffer, bufferChars);
}

std::string WideToMultiByteString(const wchar_t* text, UINT codePage) {
  if (!text) return std::string();
  int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 1) return std::string();
  std::string narrow(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(codePage, 0, text, -1, &narrow[0], needed, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(needed - 1));
  return narrow;
}

CString WideToAnsiCString(const wchar_t* text) {
  std::string narrow = WideToMultiByteString(text, CP_ACP);
  return CString(MultiByteToWideString(narrow.c_str(), CP_ACP).c_str());
}

std::string WStringToAnsi(std::wstring text) { return WideToMultiByteString(text.c_str(), CP_ACP); }

std::string WStringToAnsiByCopy(std::wstring text) {
  std::wstring copy = text;
  return WideToMultiByteString(copy.c_str(), CP_ACP);
}

std::string WideToUtf8String(const wchar_t* text) { return WideToMultiByteString(text, CP_UTF8); }

std::wstring AnsiStringToWString(std::string text) { return MultiByteToWideString(text.c_str(), CP_ACP); }

std::wstring AnsiStringToWStringByCopy(std::string text) {
  std::string copy = text;
  return MultiByteToWideString(copy.c_str(), CP_ACP);
}

std::string Utf8StringToAnsi(std::string text) {
  return WideToMultiByteString(MultiByteToWideString(text.c_str(), CP_UTF8).c_str(), CP_ACP);
}

std::string AnsiStringToUtf8(std::string text) {
  return WideToMultiByteString(MultiByteToWideString(text.c_str(), CP_ACP).c_str(), CP_UTF8);
}

std::vector<std::wstring> SplitWideString(const std::wstring& text, const std::wstring& delimiters) {
  std::vector<std::wstring> pieces;
  if (text.empty()) return pieces;
  size_t start = 0;
  for (;;) {
    size_t at = delimiters.empty() ? std::wstring::npos : text.find_first_of(delimiters, start);
    pieces.push_back(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
    if (at == std::wstring::npos) break;
    start = at + 1;
  }
  return pieces;
}

namespace {

template <typename Fn>
Fn Kernel32Entry(const char* name) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

}  // namespace

BOOL DisableWowFsRedirection(PVOID* oldValue) {
  using Fn = BOOL(WINAPI*)(PVOID*);
  Fn disable = Kernel32Entry<Fn>("Wow64DisableWow64FsRedirection");
  return disable ? disable(oldValue) : FALSE;
}

BOOL RevertWowFsRedirection(PVOID oldValue) {
  using Fn = BOOL(WINAPI*)(PVOID);
  Fn revert = Kernel32Entry<Fn>("Wow64RevertWow64FsRedirection");
  return revert ? revert(oldValue) : FALSE;
}
