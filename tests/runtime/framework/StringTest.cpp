// CString: sharing and copy-on-write, the Windows meaning of %s and %S, and the text operations.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/framework/String.h"

// Checks the string class through what a caller can see: the reference count, the buffer address,
// the text and the return values. The first two tests cover shared buffers, within one thread and
// across four; the others cover formatting, conversion from narrow text and editing.
TEST(CString, CopiesShareUntilOneChanges) {
  CString a(L"hello");
  CString b = a;
  EXPECT_EQ(a.GetRefCount(), 2);
  EXPECT_EQ((const wchar_t*)a, (const wchar_t*)b);
  b += L" world";
  EXPECT_EQ(a, L"hello");
  EXPECT_EQ(b, L"hello world");
  EXPECT_EQ(a.GetRefCount(), 1);
  CString c = a;
  c.SetAt(0, L'J');
  EXPECT_EQ(a, L"hello");
  EXPECT_EQ(c, L"Jello");
  CString d = a;
  // Writing through the raw pointer must not reach a, so GetBuffer has to give d its own buffer.
  // ReleaseBuffer then takes the length from the terminator: 7 for "changed".
  wchar_t* buf = d.GetBuffer(20);
  wcscpy(buf, L"changed");
  d.ReleaseBuffer();
  EXPECT_EQ(a, L"hello");
  EXPECT_EQ(d, L"changed");
  EXPECT_EQ(d.GetLength(), 7);
}

TEST(CString, SharedCopiesSurviveThreads) {
  CString shared(L"同一段文字");
  std::vector<std::thread> threads;
  // Each pass takes a reference and gives it up when the append detaches local. One lost count
  // update among the 80000 passes would leave the final count other than 1.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        CString local = shared;
        local += L"x";
        ASSERT_EQ(local.GetLength(), 6);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.GetRefCount(), 1);
  EXPECT_EQ(shared, L"同一段文字");
}

TEST(CString, FormatUsesTheWindowsWideMeaning) {
  CString s;
  // %05.1f rounds 3.14159 to 3.1 and pads it with zeros to five characters, giving 003.1.
  s.Format(L"%s|%S|%d|%05.1f|%c|%%", L"宽字符", "narrow", -42, 3.14159, L'Z');
  EXPECT_EQ(s, L"宽字符|narrow|-42|003.1|Z|%");
  CString longText;
  longText.Format(L"%s%s", (const wchar_t*)CString(L'a', 3000), L"end");
  EXPECT_EQ(longText.GetLength(), 3003);
  // A CString argument is taken as its text, as the Windows framework's string does.
  const CString name(L"tab.home");
  CString mutableName(L"名字");
  CString withObjects;
  withObjects.Format(L"%s|%s|%s|%d", name, mutableName, CString(L"temp"), 3);
  EXPECT_EQ(withObjects, L"tab.home|名字|temp|3");
  s.AppendFormat(L"[%d]", 7);
  EXPECT_EQ(s.Right(3), L"[7]");
  CString empty;
  empty.Format(L"%s", L"");
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(CString, NarrowTextIsTheAnsiCodePage) {
  char narrow[32] = {};
  // The round trip needs an ANSI code page that can hold these characters.
  WideCharToMultiByte(CP_ACP, 0, L"中文", -1, narrow, sizeof(narrow), nullptr, nullptr);
  EXPECT_EQ(CString(narrow), L"中文");
  EXPECT_TRUE(CString((const char*)nullptr).IsEmpty());
}

TEST(CString, TextOperations) {
  CString s(L"  Tab.Home.Page  ");
  EXPECT_EQ(CString(s).Trim(), L"Tab.Home.Page");
  CString t = CString(s).Trim();
  EXPECT_EQ(t.Find(L"Home"), 4);
  EXPECT_EQ(t.Find(L'.', 4), 8);
  EXPECT_EQ(t.Find(L"none"), -1);
  EXPECT_EQ(t.Find(L'x', 100), -1);
  EXPECT_EQ(t.ReverseFind(L'.'), 8);
  EXPECT_EQ(t.Left(3), L"Tab");
  EXPECT_EQ(t.Right(4), L"Page");
  EXPECT_EQ(t.Mid(4, 4), L"Home");
  EXPECT_EQ(t.Mid(40), L"");
  EXPECT_EQ(t.Left(-1), L"");
  EXPECT_EQ(CString(t).MakeLower(), L"tab.home.page");
  EXPECT_EQ(CString(t).MakeUpper(), L"TAB.HOME.PAGE");
  CString r = t;
  EXPECT_EQ(r.Replace(L".", L"::"), 2);
  EXPECT_EQ(r, L"Tab::Home::Page");
  EXPECT_EQ(r.Replace(L'a', L'A'), 2);
  // The two replaced dots left four colons.
  EXPECT_EQ(r.Remove(L':'), 4);
  EXPECT_EQ(r, L"TAbHomePAge");
  r.Insert(0, L"<");
  r.Insert(r.GetLength(), L'>');
  EXPECT_EQ(r, L"<TAbHomePAge>");
  r.Delete(1, 3);
  EXPECT_EQ(r, L"<HomePAge>");
  EXPECT_EQ(t.CompareNoCase(L"TAB.HOME.PAGE"), 0);
  EXPECT_LT(CString(L"a"), CString(L"b"));
  int pos = 0;
  CString list(L"a,,b c");
  std::vector<CString> tokens;
  // pos turns negative once no token is left, so it is tested before the push. The empty field
  // between the two commas is skipped, which leaves a, b and c.
  for (CString tok = list.Tokenize(L", ", pos); pos >= 0; tok = list.Tokenize(L", ", pos)) tokens.push_back(tok);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[2], L"c");
  CString self(L"ab");
  // The source is the very buffer being grown, so its text must survive the reallocation.
  self += self;
  EXPECT_EQ(self, L"abab");
}
