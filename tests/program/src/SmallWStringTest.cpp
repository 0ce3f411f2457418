// CSmallWString: where the text lives (inner buffer up to 62 characters, an exact-size heap
// block from 63), what happens to the block on shrinking and regrowing, and the operations.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "src/SmallWString.h"

namespace {

// Exercises CSmallWString by assigning, appending, shrinking, formatting, comparing, searching and
// replacing, and checks both the resulting text and where it is stored. Storage is judged from
// outside the class: a text pointer within the object's own bytes means the inner buffer, and for
// other pointers the C runtime is asked for the block's size. The expected block sizes follow 2 *
// length + 2 bytes, two for each character and two for the terminator. Each test builds its own
// strings, so the tests need no particular order.
bool IsInside(const CSmallWString& s) {
  auto* text = reinterpret_cast<const char*>(s.GetString());
  auto* object = reinterpret_cast<const char*>(&s);
  return text >= object && text < object + sizeof s;
}

// Bytes of the heap block, or 0 while the text is inside.
size_t BlockBytes(const CSmallWString& s) { return IsInside(s) ? 0 : _msize(const_cast<wchar_t*>(s.GetString())); }

// The letters run on from first and wrap after 26, so Text(28) ends in "zab". Neighbouring
// characters differ, which makes a shifted or cut copy show up in a comparison.
std::wstring Text(size_t n, wchar_t first = L'a') {
  std::wstring s;
  for (size_t i = 0; i < n; ++i) s += static_cast<wchar_t>(first + i % 26);
  return s;
}

TEST(SmallWString, AssignKeepsUpTo62InsideAndMovesLongerToAnExactBlock) {
  struct Case {
    size_t length;
    // 0 stands for text in the inner buffer. From 63 on the value is 2 * length + 2, for example 2
    // * 259 + 2 = 520.
    size_t blockBytes;
  } cases[] = {{0, 0}, {1, 0}, {62, 0}, {63, 128}, {64, 130}, {100, 202}, {259, 520}};
  for (const Case& c : cases) {
    CSmallWString s;
    std::wstring text = Text(c.length);
    s.Assign(text.c_str());
    EXPECT_EQ(BlockBytes(s), c.blockBytes) << c.length;
    EXPECT_EQ(s.GetLength(), static_cast<int>(c.length));
    EXPECT_EQ(std::wstring(s.GetString()), text);
    EXPECT_EQ(s.IsEmpty(), c.length == 0);
  }
}

TEST(SmallWString, AppendCrossesTheThresholdAt63) {
  CSmallWString s;
  s.Assign(Text(60).c_str());
  s.Append(L"xy");
  EXPECT_EQ(BlockBytes(s), 0u) << "62 characters stay inside";
  EXPECT_EQ(s.GetLength(), 62);

  CSmallWString t;
  t.Assign(Text(60).c_str());
  t.Append(L"xyz");
  EXPECT_EQ(BlockBytes(t), 128u);
  EXPECT_EQ(std::wstring(t.GetString()), Text(60) + L"xyz");

  // Each append above the threshold grows the block to the exact size.
  t.Append(L"0123456789");
  // 60 + 3 + 10 = 73 characters, so the block must have 148 bytes.
  EXPECT_EQ(BlockBytes(t), 2u * 73 + 2);
  EXPECT_EQ(std::wstring(t.GetString()), Text(60) + L"xyz0123456789");
  t.Append(L"");
  EXPECT_EQ(t.GetLength(), 73);
}

TEST(SmallWString, ShrinkingFreesTheBlockAndShorterLongTextsKeepIt) {
  CSmallWString s;
  s.Assign(Text(100).c_str());
  const wchar_t* block = s.GetString();
  // Upper-case letters differ from the old text at every place, so characters left over from the
  // first assignment would be noticed. The block keeps its 202 bytes although 80 characters need
  // only 162.
  s.Assign(Text(80, L'A').c_str());
  EXPECT_EQ(s.GetString(), block) << "a text no longer than the block's keeps it";
  EXPECT_EQ(BlockBytes(s), 202u);
  EXPECT_EQ(std::wstring(s.GetString()), Text(80, L'A'));

  s.Assign(Text(90).c_str());  // longer than the current text: the block grows to fit exactly
  // 2 * 90 + 2 = 182, less than the 202 bytes the block had before. The new length is compared
  // with the current text's 80 characters, not with the block's capacity, so even a text that
  // would have fitted gets a new size.
  EXPECT_EQ(BlockBytes(s), 182u);

  s.Assign(Text(10).c_str());
  EXPECT_TRUE(IsInside(s)) << "back inside as soon as it fits";
  EXPECT_EQ(std::wstring(s.GetString()), Text(10));

  s.Assign(Text(63).c_str());
  EXPECT_EQ(BlockBytes(s), 128u);
  s.Empty();
  EXPECT_TRUE(IsInside(s));
  EXPECT_TRUE(s.IsEmpty());
}

TEST(SmallWString, NullTexts) {
  CSmallWString s;
  s.Assign(Text(100).c_str());
  // The cast selects the wide overload; a bare nullptr would be ambiguous between the wide and the
  // narrow one. Appending null leaves the text as it is, while assigning null below empties it.
  s.Append(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(s.GetLength(), 100);
  s.Assign(static_cast<const wchar_t*>(nullptr));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(IsInside(s));
  // A null source gives an empty string even with a positive count.
  s.AssignN(nullptr, 5);
  EXPECT_TRUE(s.IsEmpty());
  s.Assign(static_cast<const char*>(nullptr));
  EXPECT_TRUE(s.IsEmpty());
}

TEST(SmallWString, TextsFromInsideTheStringItself) {
  CSmallWString s;
  s.Assign(Text(100).c_str());
  // The source lies in the very block that is given up when the text moves back inside, so it must
  // be copied before the block is freed. Character 90 is 'm' (90 % 26 = 12), and the result is
  // "mnopqrstuv".
  s.Assign(s.GetString() + 90);  // ten characters of its own heap block
  EXPECT_EQ(std::wstring(s.GetString()), Text(100).substr(90));
  EXPECT_TRUE(IsInside(s));

  CSmallWString t;
  t.Assign(Text(40).c_str());
  t.Append(t.GetString());  // 80: out of the inner buffer into a new block
  EXPECT_EQ(std::wstring(t.GetString()), Text(40) + Text(40));
  t.Append(t.GetString());  // 160: the block moves while its own text is appended
  EXPECT_EQ(std::wstring(t.GetString()), Text(40) + Text(40) + Text(40) + Text(40));
  // Assigning a string to itself must not release the block before its text is read.
  t = t;
  EXPECT_EQ(t.GetLength(), 160);
  // 70 characters still need a heap block, and the source begins one character into the current
  // one, so a copy within that block has to cope with overlapping ranges.
  t.AssignN(t.GetString() + 1, 70);
  EXPECT_EQ(std::wstring(t.GetString()), (Text(40) + Text(40)).substr(1, 70));
}

TEST(SmallWString, FormatAnyLength) {
  CSmallWString s;
  // The return value is the length of the result without the terminator: 3 for the drive and 12
  // for the name.
  EXPECT_EQ(s.Format(L"%sSoftDownLoad", L"D:\\"), 15);
  EXPECT_STREQ(s.GetString(), L"D:\\SoftDownLoad");
  EXPECT_TRUE(IsInside(s));

  std::wstring longText = Text(300);
  EXPECT_EQ(s.Format(L"%s-%d", longText.c_str(), 42), 303);
  EXPECT_EQ(std::wstring(s.GetString()), longText + L"-42");
  EXPECT_EQ(BlockBytes(s), 2u * 303 + 2);

  // The count is in wide characters, not bytes, so each Chinese character adds one: 4 + 1 + 2 + 1
  // + 2 = 10. The short result also brings the text back from the heap block of the previous call.
  EXPECT_EQ(s.Format(L"%.1f GB 可用", 12.3), 10);
  EXPECT_STREQ(s.GetString(), L"12.3 GB 可用");
  EXPECT_TRUE(IsInside(s));
}

TEST(SmallWString, FormatShortTakesWhatWvsprintfWrites) {
  CSmallWString s;
  EXPECT_EQ(s.FormatShort(L"%s%d", L"C:\\", 7), 4);
  EXPECT_STREQ(s.GetString(), L"C:\\7");
  // Longer than the 63 characters it was meant for: still whole, no overrun.
  std::wstring longText = Text(200);
  EXPECT_EQ(s.FormatShort(L"%s", longText.c_str()), 200);
  EXPECT_EQ(std::wstring(s.GetString()), longText);
}

TEST(SmallWString, ConstructorsCopiesAndNarrowText) {
  CSmallWString one(L'X');
  EXPECT_STREQ(one.GetString(), L"X");
  CSmallWString part(L"abcdef", 3);
  EXPECT_STREQ(part.GetString(), L"abc");
  // A count of -1 takes the text up to its terminator, whereas the 3 above cuts it.
  CSmallWString whole(L"abcdef", -1);
  EXPECT_STREQ(whole.GetString(), L"abcdef");
  CSmallWString big(Text(100).c_str(), -1);
  CSmallWString copy(big);
  // The copy has a block of its own. With a shared one, changing or destroying either string would
  // damage the other.
  EXPECT_NE(copy.GetString(), big.GetString());
  EXPECT_EQ(std::wstring(copy.GetString()), Text(100));
  CSmallWString assigned;
  assigned = big;
  EXPECT_EQ(std::wstring(assigned.GetString()), Text(100));

  CSmallWString narrow;
  // Each Chinese character takes two bytes here, so the seven bytes become five wide characters.
  narrow.Assign("D:\\\xc8\xed\xbc\xfe");  // 软件 in code page 936
  EXPECT_STREQ(narrow.GetString(), L"D:\\软件");
  narrow.Append("\\\xcf\xc2\xd4\xd8");
  EXPECT_STREQ(narrow.GetString(), L"D:\\软件\\下载");
  narrow.Append(L'\\');
  narrow.Append(one);
  EXPECT_STREQ(narrow.GetString(), L"D:\\软件\\下载\\X");
  narrow.Assign(L'Q');
  EXPECT_STREQ(narrow.GetString(), L"Q");
}

TEST(SmallWString, CompareByUnsignedCharacters) {
  CSmallWString s;
  s.Assign(L"abc");
  // Compare gives exactly -1, 0 or 1, not just a sign. A text that is the beginning of another
  // sorts before it, and in the last case 'c' (0x63) is below 0xFFFF; read as signed, 0xFFFF would
  // be -1 and turn the result round.
  struct Case {
    const wchar_t* other;
    int expected;
  } cases[] = {{L"abc", 0}, {L"abcd", -1}, {L"ab", 1}, {L"abd", -1}, {L"abb", 1}, {L"", 1}, {L"ab\xFFFF", -1}};
  for (const Case& c : cases) EXPECT_EQ(s.Compare(c.other), c.expected) << c.other;
  CSmallWString high;
  high.Assign(L"\xFFFF");
  EXPECT_EQ(high.Compare(L"a"), 1) << "characters compare unsigned";
  EXPECT_TRUE(s == L"abc");
  EXPECT_TRUE(s != L"abd");
  EXPECT_TRUE(s < L"abcd");
  EXPECT_TRUE(s <= L"abc");
  EXPECT_TRUE(s > L"ab");
  EXPECT_TRUE(s >= L"abc");
  EXPECT_EQ(s.CompareNoCase(L"ABC"), 0);
}

TEST(SmallWString, FindAndParts) {
  CSmallWString s;
  // Thirteen characters at indexes 0 to 12, with backslashes at 2, 7 and 12, "Soft" at 3 and
  // "Down" at 8. The positions expected below come from this layout.
  s.Assign(L"D:\\Soft\\Down\\");
  EXPECT_EQ(s.Find(L'\\'), 2);
  EXPECT_EQ(s.Find(L'\\', 3), 7);
  EXPECT_EQ(s.Find(L'\\', 13), -1) << "start at the length";
  EXPECT_EQ(s.Find(L'\\', -1), -1);
  EXPECT_EQ(s.Find(L'x'), -1);
  EXPECT_EQ(s.Find(L"Down"), 8);
  EXPECT_EQ(s.Find(L"", 13), 13) << "a text may be searched from the length";
  EXPECT_EQ(s.Find(L"Soft", 4), -1);
  EXPECT_EQ(s.ReverseFind(L'\\'), 12);
  EXPECT_EQ(s.ReverseFind(L'q'), -1);

  EXPECT_STREQ(s.Left(2).GetString(), L"D:");
  // Counts and positions out of range are clamped rather than refused: a negative count gives an
  // empty text, one too large gives what there is, and a start behind the end gives an empty text.
  EXPECT_STREQ(s.Left(-1).GetString(), L"");
  EXPECT_STREQ(s.Left(99).GetString(), L"D:\\Soft\\Down\\");
  EXPECT_STREQ(s.Mid(3, 4).GetString(), L"Soft");
  EXPECT_STREQ(s.Mid(8).GetString(), L"Down\\");
  EXPECT_STREQ(s.Mid(8, 99).GetString(), L"Down\\");
  EXPECT_STREQ(s.Mid(8, 0).GetString(), L"");
  EXPECT_STREQ(s.Mid(20, 2).GetString(), L"");
  EXPECT_STREQ(s.Right(5).GetString(), L"Down\\");
  EXPECT_STREQ(s.Right(99).GetString(), L"D:\\Soft\\Down\\");
  EXPECT_STREQ(s.Right(-2).GetString(), L"");
  EXPECT_STREQ((s + L"x.exe").GetString(), L"D:\\Soft\\Down\\x.exe");
  EXPECT_STREQ((s + static_cast<const wchar_t*>(nullptr)).GetString(), L"D:\\Soft\\Down\\");
  EXPECT_STREQ((s.Left(2) + s.Mid(2)).GetString(), s.GetString());

  CSmallWString up;
  up.Assign(L"SoftDownLoad");
  EXPECT_STREQ(up.MakeUpper().GetString(), L"SOFTDOWNLOAD");
  EXPECT_STREQ(up.MakeLower().GetString(), L"softdownload");
  up.SetAt(0, L'S');
  EXPECT_EQ(up[0], L'S');
  EXPECT_EQ(up.GetAt(4), L'd');
}

TEST(SmallWString, ReplaceLeftToRight) {
  struct Case {
    const wchar_t* text;
    const wchar_t* from;
    const wchar_t* to;
    int count;
    const wchar_t* result;
  } cases[] = {
      {L"a/b/c", L"/", L"\\", 2, L"a\\b\\c"},
      {L"aaa", L"a", L"aa", 3, L"aaaaaa"},  // the search resumes behind each
                                            // inserted text
      {L"aaaa", L"aa", L"b", 2, L"bb"},
      {L"abc", L"", L"x", 0, L"abc"},
      {L"abc", L"z", L"x", 0, L"abc"},
      {L"abc", L"b", L"", 1, L"ac"},
  };
  // Matches do not overlap: in "aaaa" the pairs at 0 and 2 are replaced, which makes two. An empty
  // search text counts as no match and leaves the string unchanged.
  for (const Case& c : cases) {
    CSmallWString s;
    s.Assign(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
    EXPECT_STREQ(s.GetString(), c.result) << c.text;
  }
  CSmallWString grow;
  grow.Assign(Text(40).c_str());
  // Text(40) has an 'a' at 0 and at 26. Each is exchanged for 31 characters, a gain of 30, so the
  // length becomes 100 and the block 2 * 100 + 2 = 202 bytes.
  EXPECT_EQ(grow.Replace(L"a", L"0123456789012345678901234567890"), 2);
  EXPECT_EQ(grow.GetLength(), 40 + 2 * 30);
  EXPECT_EQ(BlockBytes(grow), 202u);
}

}  // namespace
