// Where a downloaded installer lies: the download folder, one backslash unless the folder already
// ends in "\" or "/", then the installer's file name. Paths live in buffers of 260 characters; a
// path that does not fit is refused, never cut into another one.
#pragma once

#include "platform/framework/String.h"

// FALSE, and path emptied, when the joined path and its terminator do not fit 260 characters.
BOOL MakeInstallerPath(const CString& folder, const CString& fileName, CString& path);
// The same in the download folder that Setting.xml names (read at every call).
BOOL MakeDownloadedInstallerPath(const CString& fileName, CString& path);
// The path of the installer that a finished download left: the download folder of Setting.xml
// taken through the ANSI code page as the engine saw it, then the engine's file name. FALSE, and
// path emptied, when the folder has no whole ANSI form or the path does not fit.
BOOL MakeFinishedInstallerPath(const wchar_t* engineFileName, CString& path);
// TRUE when a file lies at the path, tested through its ANSI form as the program's file tests
// go. An empty path, a folder, or a path without a whole ANSI form in 260 bytes is no file.
BOOL LocalFileExists(const CString& path);
