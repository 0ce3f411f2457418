/*
 * Expands a printf-style format and its argument list into one UTF-8 string in a single pass.
 * Literal text and string or character arguments are converted and padded here, while numbers and
 * pointers go to snprintf one conversion at a time. Arguments are read strictly in format order,
 * so a branch that takes the wrong type would misread the ones after it. Output gathers in a local
 * string and is cut to the limit at the end, and no state is shared between calls.
 */
#include "runtime/orvlog/LogFormat.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace orvlog {
namespace {

// The first call measures and the second fills. Because length is explicit, n counts no
// terminating zero: the single unit U+20AC gives three bytes.
std::string WideToUtf8(const wchar_t* text, int length) {
  if (length <= 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

// Goes through UTF-16, since Windows converts code pages only to and from wide text. Here length
// counts bytes of the ANSI text.
std::string AnsiToUtf8(const char* text, int length) {
  if (length <= 0) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), n);
  return WideToUtf8(wide.data(), n);
}

// Cuts s to at most maxBytes without splitting a UTF-8 sequence.
void CutUtf8(std::string& s, size_t maxBytes) {
  if (s.size() <= maxBytes) return;
  // s[end] is the first byte to be dropped; while it is a continuation byte, the cut would fall
  // inside a character. For the bytes 61 E2 82 AC and a limit of 3, end moves from 3 to 1 and only
  // "a" remains.
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
}

// Pads a converted string to the field width (counted in bytes of the UTF-8 form).
void AppendPadded(std::string& out, const std::string& text, int width, bool left) {
  // Width only ever adds spaces: "ab" at width 5 gets three, and text longer than the width is
  // left whole.
  int pad = width > static_cast<int>(text.size()) ? width - static_cast<int>(text.size()) : 0;
  if (!left) out.append(pad, ' ');
  out += text;
  if (left) out.append(pad, ' ');
}

}  // namespace

std::string FormatUtf8(const char* format, va_list args, size_t maxBytes) {
  std::string out;
  if (!format) return out;
  const char* p = format;
  // The length test stops work once the output has passed the limit; the last piece may overshoot,
  // which the final CutUtf8 trims.
  while (*p && out.size() <= maxBytes) {
    if (*p != '%') {
      const char* run = p;
      while (*p && *p != '%') ++p;
      out += AnsiToUtf8(run, static_cast<int>(p - run));
      continue;
    }
    // The start is kept so that numeric conversions can be passed on with their original flags.
    const char* conversionStart = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    // flags, width, precision
    bool left = false;
    // *p is tested first because strchr also matches the terminating zero, and p would then run
    // past the end of the format.
    while (*p && std::strchr("-+ #0", *p)) {
      if (*p == '-') left = true;
      ++p;
    }
    int width = 0;
    if (*p == '*') {
      width = va_arg(args, int);
      if (width < 0) {
        left = true;
        width = -width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    }
    // -1 means no precision was given. A bare dot gives 0, so "%.s" prints no characters.
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      if (*p == '*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
      }
    }
    // length modifiers
    enum { kNone, kH, kHH, kL, kLL, kI64, kBigL } length = kNone;
    if (*p == 'h') {
      ++p;
      length = kH;
      if (*p == 'h') {
        ++p;
        length = kHH;
      }
    } else if (*p == 'l') {
      ++p;
      length = kL;
      if (*p == 'l') {
        ++p;
        length = kLL;
      }
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      // "I64" must be tried before the single "I" below, or its digits would be left over as the
      // conversion character.
      p += 3;
      length = kI64;
    } else if (*p == 'I' || *p == 'z' || *p == 't' || *p == 'j') {
      ++p;
      if (p[-1] == 'j') length = kLL;
    } else if (*p == 'L') {
      ++p;
      length = kBigL;
    }
    char conv = *p;
    // The format ended inside a conversion; the unfinished piece is left out and no value is read
    // for it.
    if (!conv) break;
    ++p;
    switch (conv) {
      case 's':
      case 'S': {
        // %s is narrow unless "l"; %S is wide unless "h" (the Windows run time's rule).
        bool wide = (conv == 'S') ? length != kH : length == kL;
        std::string text;
        if (wide) {
          const wchar_t* w = va_arg(args, const wchar_t*);
          if (!w) w = L"(null)";
          int n = static_cast<int>(std::wcslen(w));
          // Precision counts source units, here UTF-16 and below ANSI bytes, before conversion,
          // whereas the field width counts UTF-8 bytes. The string must be zero-terminated even
          // when a precision is given.
          if (precision >= 0 && precision < n) n = precision;
          text = WideToUtf8(w, n);
        } else {
          const char* a = va_arg(args, const char*);
          if (!a) a = "(null)";
          int n = static_cast<int>(std::strlen(a));
          if (precision >= 0 && precision < n) n = precision;
          text = AnsiToUtf8(a, n);
        }
        AppendPadded(out, text, width, left);
        break;
      }
      case 'c':
      case 'C': {
        bool wide = (conv == 'C') ? length != kH : length == kL;
        // Both char and wchar_t arrive promoted to int in a variable argument list, so int is read
        // and then narrowed.
        int value = va_arg(args, int);
        std::string text;
        if (wide) {
          wchar_t w = static_cast<wchar_t>(value);
          text = WideToUtf8(&w, 1);
        } else {
          char a = static_cast<char>(value);
          text = AnsiToUtf8(&a, 1);
        }
        AppendPadded(out, text, width, left);
        break;
      }
      default: {
        // Numbers and pointers go to the C run time one at a time with their own conversion.
        std::string conversion(conversionStart, p);
        char buf[512];
        int n = 0;
        // Re-encode "*" as literal numbers so the conversion takes a single argument.
        std::string fixed;
        // The star values were already taken from args above. With width 8 and precision 2,
        // "%-*.*f" becomes "%-8.2f".
        for (size_t i = 0; i < conversion.size(); ++i) {
          if (conversion[i] == '*') {
            bool isPrecision = i > 0 && conversion[i - 1] == '.';
            fixed += std::to_string(isPrecision ? precision : width);
          } else {
            fixed += conversion[i];
          }
        }
        // 64-bit lengths map to the form msvcrt understands.
        size_t ll = fixed.find("ll");
        // For example "%08llx" becomes "%08I64x".
        if (ll != std::string::npos) fixed.replace(ll, 2, "I64");
        switch (conv) {
          case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
            if (length == kLL || length == kI64)
              n = std::snprintf(buf, sizeof buf, fixed.c_str(), va_arg(args, long long));
            else if (length == kL)
              n = std::snprintf(buf, sizeof buf, fixed.c_str(), va_arg(args, long));
            else
              n = std::snprintf(buf, sizeof buf, fixed.c_str(), va_arg(args, int));
            break;
          case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (length == kBigL)
              n = std::snprintf(buf, sizeof buf, fixed.c_str(), va_arg(args, long double));
            else
              n = std::snprintf(buf, sizeof buf, fixed.c_str(), va_arg(args, double));
            break;
          case 'p':
            n = std::snprintf(buf, sizeof buf, fixed.c_str(), va_arg(args, void*));
            break;
          case 'n':
            (void)va_arg(args, int*);  // never write through %n
            n = 0;
            break;
          default:
            // Unknown conversion: keep the text as written, take no argument.
            out += conversion;
            // The text has already been added, so a negative count keeps the append below from
            // running.
            n = -1;
            break;
        }
        // snprintf returns the length it needed, not what it stored. For "%600d" it returns 600,
        // and the 511 characters that fit in buf are added.
        if (n > 0) out.append(buf, n < static_cast<int>(sizeof buf) ? n : sizeof buf - 1);
        break;
      }
    }
  }
  CutUtf8(out, maxBytes);
  return out;
}

}  // namespace orvlog
