// printf-style formatting into UTF-8 with the Windows meaning of %s (narrow, ANSI code page)
// and %S (wide). Output is cut at maxBytes on a character boundary, never overflowing.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

namespace orvlog {

std::string FormatUtf8(const char* format, va_list args, size_t maxBytes);

}  // namespace orvlog
