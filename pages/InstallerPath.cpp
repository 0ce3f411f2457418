// Installer paths in the download folder (see InstallerPath.h).
#include "pages/InstallerPath.h"

#include "src/OtherFun.h"

// Joins a folder and a file name into a path of at most 259 characters plus terminator, and tests
// whether a file lies there. Both Make functions for the download folder read the setting afresh
// and end in MakeInstallerPath, which writes the result only once the whole path is known to fit.
// The finished-download variant first passes the folder through the ANSI code page and back, so
// characters may change on the way.
BOOL MakeInstallerPath(const CString& folder, const CString& fileName, CString& path) {
  CString joined = folder;
  const int length = joined.GetLength();
  if (length == 0 || (joined[length - 1] != L'\\' && joined[length - 1] != L'/')) joined += L"\\";
  joined += fileName;
  if (joined.GetLength() >= MAX_PATH) {
    path.Empty();
    return FALSE;
  }
  path = joined;
  return TRUE;
}

BOOL MakeDownloadedInstallerPath(const CString& fileName, CString& path) {
  return MakeInstallerPath(ReadSettingDownLoadPath(), fileName, path);
}

BOOL MakeFinishedInstallerPath(const wchar_t* engineFileName, CString& path) {
  char narrow[MAX_PATH] = {};
  wchar_t folder[MAX_PATH] = {};
  const CString setting = ReadSettingDownLoadPath();
  WideToMultiByteBuf(setting, narrow, sizeof(narrow), CP_ACP);
  AnsiToWideBuf(narrow, folder, MAX_PATH);
  // An empty result counts as a failed conversion only when the setting held something; an empty
  // setting goes on and gives a path that starts with a backslash.
  if (!setting.IsEmpty() && folder[0] == L'\0') {
    path.Empty();
    return FALSE;
  }
  return MakeInstallerPath(folder, engineFileName ? engineFileName : L"", path);
}

BOOL LocalFileExists(const CString& path) {
  if (path.IsEmpty()) return FALSE;
  char narrow[MAX_PATH] = {};
  WideToMultiByteBuf(path, narrow, sizeof(narrow), CP_ACP);
  if (narrow[0] == '\0') return FALSE;
  const DWORD attributes = GetFileAttributesA(narrow);
  // Only a folder is turned away here; a path whose attributes cannot be read is left to
  // FileExistsA.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  return FileExistsA(narrow);
}
