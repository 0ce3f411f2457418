// What the engine accepts in a task request: plain file names, http(s) URLs, and texts that
// end inside their fields.
#pragma once

#include <cstddef>
#include <string>

// A plain file name inside a folder: no separators, ":", wildcards or control characters,
// not "." or "..", no trailing dot or space, not a reserved device name (CON, COM1.txt, ...).
bool IsPlainFileName(const std::wstring& name);
// An absolute http:// or https:// URL with a host.
bool IsHttpUrl(const std::wstring& url);
// The text of a zero-terminated field of room characters; false when no terminator is inside.
bool ReadField(const wchar_t* field, size_t room, std::wstring* text);
// folder + "\" + name, without doubling a separator the folder already ends with.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
