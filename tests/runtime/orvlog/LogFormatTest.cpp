// The formatter's Windows meaning of %s and %S, numbers, and cutting at the line limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdarg>
#include <string>

#include "runtime/orvlog/LogFormat.h"

namespace {

// Checks the log formatter by comparing its UTF-8 output with literals. Each test calls one
// variadic helper, which packs its arguments into a va_list and passes that on with the byte
// limit. The format string and the argument types must agree, since nothing converts the arguments
// on the way.
std::string Fmt(size_t limit, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = orvlog::FormatUtf8(format, args, limit);
  va_end(args);
  return s;
}

TEST(LogFormat, ConversionsAsTheWindowsRunTimeReadsThem) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Fmt(100, "[%s(%d)] %S", "Vandrel.cpp", 42, L"下载组件初始化成功"), "[Vandrel.cpp(42)] 下载组件初始化成功"},
      {Fmt(100, "%ls|%hS|%hs", L"宽", "narrow", "n2"), "宽|narrow|n2"},
      {Fmt(100, "%5s|%-4S|%.2s", "ab", L"c", "xyz"), "   ab|c   |xy"},
      {Fmt(100, "%I64d %lld %u %x %08X", 1LL << 40, -5LL, 7u, 255, 0xBEEFu), "1099511627776 -5 7 ff 0000BEEF"},
      {Fmt(100, "%*d|%.*s|%%|%c%C", 4, 7, 2, "abc", 'A', L'中'), "   7|ab|%|A中"},
      {Fmt(100, "%s %S", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)), "(null) (null)"},
      {Fmt(100, "%.3f %y", 1.5), "1.500 %y"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(LogFormat, NarrowTextIsTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 936u) << "tests run with the Chinese ANSI code page";
  const char gbk[] = "\xCF\xC2\xD4\xD8";  // "下载" in code page 936
  EXPECT_EQ(Fmt(100, "%s", gbk), "下载");
  EXPECT_EQ(Fmt(100, gbk), "下载");
}

TEST(LogFormat, CutsOnACharacterBoundaryAtTheLimit) {
  std::wstring longText(5000, L'中');  // 3 bytes each in UTF-8
  std::string s = Fmt(1000, "%S", longText.c_str());
  EXPECT_LE(s.size(), 1000u);
  // A 中 takes 3 bytes, so a size that 3 does not divide means a split character. The limit of 1000
  // is not such a multiple: 333 characters, 999 bytes, are the most that fit.
  EXPECT_EQ(s.size() % 3, 0u);
  EXPECT_EQ(s.substr(0, 3), "中");
}

}  // namespace
