// The program's shared free functions: the executable's folder, file tests, code-page
// conversions into fixed buffers and strings, installer file names, file MD5, and the download
// folder kept in Setting.xml with its per-user default in the registry.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/framework/String.h"
#include "src/SmallWString.h"

// ---- Paths and files ----

// The executable's folder without its trailing backslash, into a 260-character buffer: 1; 0 and
// an empty buffer when the folder cannot be read or does not fit whole.
int GetModuleDir(wchar_t* dir);
// 1 when the file opens for reading, or exists but cannot be opened (locked); 0 when it or its
// folder is missing. Narrow path in the ANSI code page.
int FileExistsA(const char* path);
// The text from the last "." to the end, dot included: 1 and the text with its terminator in
// extension (extensionChars characters of room); 0 and extension untouched when there is no
// dot, or when the extension and its terminator do not fit.
int GetFileExtension(const wchar_t* text, wchar_t* extension, size_t extensionChars = MAX_PATH);
// The installer's file name in the download folder: name followed by the URL's extension, with
// every character that a file name cannot hold replaced by "_".
CString BuildDownloadFileName(CString url, CString name);
// The MD5 of the file's contents as 32 lower-case hex digits: 1, or 0 (md5 untouched) when the
// file cannot be opened or a read fails. Any thread.
int GetFileMd5Hex(const char* path, std::string& md5);

// ---- Conversions into fixed buffers: whole or not at all; each returns 0 ----

int WideToMultiByteBuf(const wchar_t* text, char* buffer, int bufferBytes, UINT codePage);
int AnsiToWideBuf(const char* text, wchar_t* buffer, int bufferChars);
int Utf8ToWideBuf(const char* text, wchar_t* buffer, int bufferChars);

// ---- Conversions into strings ----

std::string WideToMultiByteString(const wchar_t* text, UINT codePage);
// Through the ANSI code page and back: characters it lacks become its default character.
CString WideToAnsiCString(const wchar_t* text);
std::string WStringToAnsi(std::wstring text);
std::string WStringToAnsiByCopy(std::wstring text);
std::string WideToUtf8String(const wchar_t* text);
std::wstring AnsiStringToWString(std::string text);
std::wstring AnsiStringToWStringByCopy(std::string text);
std::string Utf8StringToAnsi(std::string text);
std::string AnsiStringToUtf8(std::string text);
// Pieces between the characters of delimiters, empty pieces included; an empty text gives none.
std::vector<std::wstring> SplitWideString(const std::wstring& text, const std::wstring& delimiters);

// WOW64 file-system redirection off and back on for this thread; FALSE where the system has
// no such entry points (a 32-bit Windows).
BOOL DisableWowFsRedirection(PVOID* oldValue);
BOOL RevertWowFsRedirection(PVOID oldValue);

// ---- Download folder ----

// The folder stored in Setting.xml beside the executable; empty on any failure.
CString ReadSettingDownLoadPath();
// Rewrites Setting.xml (a failure leaves the old file whole and writes one warning) and makes
// the folder the download manager's default save folder; a folder the manager cannot take
// whole (ANSI code page, 260 bytes) is not handed over, with a warning.
void WriteSettingDownLoadPath(CString folder);
// Why a download folder cannot be kept (Setting.xml: 260 bytes of UTF-8; the download manager:
// 260 bytes of the ANSI code page, every character exactly), as one sentence for the user without
// its full stop; empty when it can. The one check of start-up and of the settings dialog.
std::wstring DownLoadPathProblem(const wchar_t* folder);
// Start-up's download folder: Setting.xml's when it exists and can be kept; else the per-user
// default, stored in Setting.xml unless the stored folder was only unusable (a warning says so
// and the choice stays). Empty, with a warning, when not even the default can be used.
CString SettleDownLoadPath();
// The per-user default folder from the registry, or a new one ("<drive>SoftDownLoad\") on the
// fixed, non-USB drive with the most free space, created and stored there.
void GetDefaultDownLoadPath(CSmallWString& folder);
// The root ("D:\") of the fixed, non-USB drive from C to Y with the most free space, into a
// 260-byte buffer the caller zero-filled; left as it was when no drive qualifies.
void ChooseDefaultDrive(char* root);
// The storage bus type of the device behind a path or drive root (7: USB). 0, or -1 on failure.
int QueryStorageBusType(const char* path, unsigned short& busType);
// 1 when the drive is not fixed, or is fixed and on the USB bus.
int IsUsbOrNotFixedDrive(const char* root);
// True when the path exists and is a directory (wantDirectory non-zero) or not (zero).
bool CheckPathKind(const wchar_t* path, int wantDirectory);
bool DirectoryExists(const wchar_t* path);

// The system queries behind the drive choice. Tests put drives of their own in their place.
struct DriveQueries {
  UINT (*getDriveType)(const char* root);
  BOOL (*getDiskFreeSpace)
  (const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters, DWORD* totalClusters);
  int (*queryBusType)(const char* root, unsigned short& busType);
};
// Puts queries in place (null: the system's) and returns the ones in place before.
const DriveQueries* SetDriveQueries(const DriveQueries* queries);

// Where WriteSettingDownLoadPath hands the folder (narrow, ANSI code page; empty when it does
// not fit 260 bytes). The program's is g_DownManager.SetSaveDirA; tests watch it here.
using SaveDirHandOver = void (*)(const char* folder);
// Puts a hand-over in place (null: the download manager's) and returns the one before.
SaveDirHandOver SetSaveDirHandOver(SaveDirHandOver handOver);
