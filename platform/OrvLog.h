// The logging library OrvLog.dll: one log file per process, one line per call.
// Formats are narrow printf formats; "%s" is narrow text in the ANSI code page and "%S" wide
// text, as in the Windows C run time. The file is UTF-8.
#pragma once

#ifdef ORVLOG_BUILD
#define ORVLOG_API extern "C" __declspec(dllexport)
#else
#define ORVLOG_API extern "C" __declspec(dllimport)
#endif

// Opens (or reopens) the log at path, a narrow path in the ANSI code page, relative to the
// current directory; its folder is created when missing. maxBytes is the size at which the file
// rotates (0: 4 MiB); three older files are kept as path.1 to path.3. Returns 1 on success.
ORVLOG_API int __cdecl InitLog(const char* path, const char* module, int maxBytes);
// Writes one line at the trace or warning level; before InitLog they do nothing and return 0.
ORVLOG_API int __cdecl Trace(const char* module, const char* format, ...);
ORVLOG_API int __cdecl Warn(const char* module, const char* format, ...);
