// The shared path, file and conversion functions: the executable's folder, file and folder
// tests, extensions and installer file names, and conversions under the Chinese code page 936.
#include <gtest/gtest.h>

#include <cwchar>

#include "src/OtherFun.h"
#include "tests/program/src/TestFiles.h"

namespace {

// Works out the folder separately from GetModuleDir, to have something to compare it with.
std::wstring ThisFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  *wcsrchr(path, L'\\') = 0;
  return path;
}

TEST(ModuleDir, IsTheExecutablesFolderWithoutBackslash) {
  wchar_t dir[MAX_PATH] = {};
  EXPECT_EQ(GetModuleDir(dir), 1);
  EXPECT_EQ(std::wstring(dir), ThisFolder());
  // Checks the last character itself, as callers add the backslash before a file name.
  EXPECT_NE(dir[wcslen(dir) - 1], L'\\');
}

// A copy of the probe program in the root of drive C reports where GetModuleDir puts it.
TEST(ModuleDir, ExecutableInADriveRootGivesTheDriveAlone) {
  TempFolder folder;
  std::wstring out = folder / L"dir.txt";
  // The process id keeps two runs from using the same file. The test needs the right to create
  // files in the root of drive C.
  std::wstring probe = L"C:\\vandrel_probe_" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  ASSERT_EQ(RunProbeAt(probe, L"\"" + out + L"\""), 0);
  // Cutting "C:\name.exe" at its last backslash leaves the drive and colon alone, so that adding a
  // backslash and a name gives a full path again.
  EXPECT_EQ(ReadBytes(out), "C:");
}

TEST(FileExists, MissingIsAbsentLockedIsPresent) {
  TempFolder folder;
  std::wstring file = folder / L"setup.exe";
  ASSERT_TRUE(WriteBytes(file, "MZ"));
  std::wstring chinese = folder / L"软件.exe";
  ASSERT_TRUE(WriteBytes(chinese, "MZ"));
  // The paths are narrowed to the ANSI code page for the call, but to UTF-8 for the message of a
  // failed check.
  struct Case {
    std::wstring path;
    int expected;
  } cases[] = {
      {file, 1},
      {chinese, 1},
      {folder / L"missing.exe", 0},
      {folder / L"no-such-folder\\setup.exe", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExistsA(Narrow(c.path).c_str()), c.expected) << Narrow(c.path, CP_UTF8);

  // With share mode 0 other opens of the file fail. A check that took such a failure for absence
  // would answer 0 here.
  HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileExistsA(Narrow(file).c_str()), 1) << "a file held without sharing is still there";
  CloseHandle(holder);
}

// The function looks at plain text and knows nothing of URLs: what follows the last dot counts,
// even from a host or a query. A dot at the very end is an extension of its own. Without a dot the
// result is 0 and the buffer keeps its text.
TEST(FileExtension, FromTheLastDotOfTheWholeText) {
  struct Case {
    const wchar_t* text;
    int result;
    const wchar_t* extension;
  } cases[] = {
      {L"setup.tar.gz", 1, L".gz"},
      {L"http://dl.example.com/get", 1, L".com/get"},  // the only dot lies in the host
      {L"http://host/a.exe?v=1.2", 1, L".2"},          // queries are not set apart
      {L"name.", 1, L"."},
      {L"http://host/download", 0, L"(untouched)"},
      {L"", 0, L"(untouched)"},
  };
  for (const Case& c : cases) {
    wchar_t extension[MAX_PATH] = L"(untouched)";
    EXPECT_EQ(GetFileExtension(c.text, extension), c.result) << c.text;
    EXPECT_STREQ(extension, c.extension) << c.text;
  }
}

TEST(FileExtension, AnExtensionThatDoesNotFitIsRefusedWhole) {
  wchar_t extension[MAX_PATH] = L"(untouched)";
  // The dot and 258 letters make 259 characters, which with the terminator fill the 260 of the
  // buffer exactly. One more letter, as in tooLong below, is refused.
  std::wstring fits = L"http://host/x." + std::wstring(MAX_PATH - 2, L'a');  // 259 and the terminator
  EXPECT_EQ(GetFileExtension(fits.c_str(), extension), 1);
  EXPECT_EQ(wcslen(extension), size_t(MAX_PATH - 1));

  wchar_t other[MAX_PATH] = L"(untouched)";
  std::wstring tooLong = L"http://host/x." + std::wstring(MAX_PATH - 1, L'a');
  EXPECT_EQ(GetFileExtension(tooLong.c_str(), other), 0);
  EXPECT_STREQ(other, L"(untouched)");

  // Four characters hold ".gz" and its terminator, while ".exe" would need five. The refused call
  // comes first, so the second also shows that the buffer can still be used after it.
  wchar_t small[4] = L"-";
  EXPECT_EQ(GetFileExtension(L"a.exe", small, 4), 0);
  EXPECT_EQ(GetFileExtension(L"a.gz", small, 4), 1);
  EXPECT_STREQ(small, L".gz");
}

// Unlike GetFileExtension, this takes the extension from the last part of the URL's path, with the
// query and fragment cut off; a dot in the host or in a folder doesn't count. Each unsafe
// character, control characters included, becomes one underscore, also within the extension. A
// name of nothing but dots has them replaced when no extension follows, but "..", with ".exe"
// added, is an ordinary file name and stays.
TEST(DownloadFileName, NamePlusExtensionWithUnsafeCharactersReplaced) {
  struct Case {
    const wchar_t* url;
    const wchar_t* name;
    const wchar_t* expected;
  } cases[] = {
      {L"http://dl.example.com/soft/Foo.exe", L"Foo", L"Foo.exe"},
      {L"http://127.0.0.1:8790/files/qq.msi", L"腾讯QQ", L"腾讯QQ.msi"},
      {L"http://host/download?id=3", L"Tool", L"Tool"},
      {L"http://dl.example.com/get", L"Tool", L"Tool"},  // the host's dot is no extension
      {L"http://dl.example.com", L"Tool", L"Tool"},
      {L"http://host/get?file=setup.exe", L"Tool", L"Tool"},
      {L"http://host/get#setup.exe", L"Tool", L"Tool"},
      {L"http://host/setup.msi?mirror=a.b.c#x.y", L"Tool", L"Tool.msi"},
      {L"http://host/v1.2/download", L"Tool", L"Tool"},  // a dot in a folder of the path
      {L"http://host/x.exe", L"..\\..\\Windows\\evil", L".._.._Windows_evil.exe"},
      {L"http://host/x.exe", L"C:\\Temp\\a", L"C__Temp_a.exe"},
      {L"http://host/x.exe", L"a/b*c?d\"e<f>g|h", L"a_b_c_d_e_f_g_h.exe"},
      {L"http://host/x.exe", L"tab\there\r\n", L"tab_here__.exe"},
      {L"http://host/x.e:x?e", L"Foo", L"Foo.e_x"},
      {L"http://host/download", L"..", L"__"},
      {L"http://host/download", L".", L"_"},
      {L"http://host/x.exe", L"..", L"...exe"},
  };
  for (const Case& c : cases) {
    CString name = BuildDownloadFileName(c.url, c.name);
    EXPECT_STREQ(name.GetString(), c.expected) << Narrow(c.name, CP_UTF8);
  }
}

TEST(PathKind, FilesFoldersAndMissingPaths) {
  TempFolder folder;
  std::wstring file = folder / L"setup.exe";
  ASSERT_TRUE(WriteBytes(file, "MZ"));
  std::wstring chineseDir = folder / L"下载";
  ASSERT_TRUE(CreateDirectoryW(chineseDir.c_str(), nullptr));
  std::wstring missing = folder / L"missing";
  struct Case {
    std::wstring path;
    // asFile is expected for flag 0 and asDirectory for any other flag. A missing path is neither,
    // so both are false for it.
    bool asFile, asDirectory, directoryExists;
  } cases[] = {
      {file, true, false, false},
      {folder.Path(), false, true, true},
      {folder.Path() + L"\\", false, true, true},
      {chineseDir, false, true, true},
      {chineseDir + L"\\", false, true, true},
      {missing, false, false, false},
      {missing + L"\\", false, false, false},
      {L"C:\\", false, true, true},
      {L"", false, false, false},
  };
  // A folder is recognised with or without its closing backslash, and so is a drive root; the
  // empty path is nothing at all.
  for (const Case& c : cases) {
    std::string shown = Narrow(c.path, CP_UTF8);
    EXPECT_EQ(CheckPathKind(c.path.c_str(), 0), c.asFile) << shown;
    EXPECT_EQ(CheckPathKind(c.path.c_str(), 1), c.asDirectory) << shown;
    EXPECT_EQ(CheckPathKind(c.path.c_str(), 7), c.asDirectory) << shown << " (any non-zero flag)";
    EXPECT_EQ(DirectoryExists(c.path.c_str()), c.directoryExists) << shown;
  }
}

class Conversions : public testing::Test {
 protected:
  // The byte counts and the escaped texts below hold for code page 936 only. A fatal failure in
  // SetUp keeps the test body from running, so another code page gives this one message instead of
  // many misleading ones.
  void SetUp() override { ASSERT_EQ(GetACP(), 936u) << "these tests run with the Chinese ANSI code page"; }
};

// The limit is in bytes and includes the terminator. In code page 936, 129 characters of 2 bytes
// make 258 and fit, while 130 make 260 and leave no room for it. In UTF-8, 86 characters of 3
// bytes make 258, and 87 make 261. Text that is too long leaves the buffer empty instead of being
// cut, possibly in the middle of a character.
TEST_F(Conversions, FixedBuffersTakeTheWholeTextOrNothing) {
  const std::wstring zhong = L"中";  // 2 bytes in code page 936, 3 in UTF-8
  struct Case {
    std::wstring text;
    UINT codePage;
    size_t expectedBytes;  // 0: the buffer stays empty
  } cases[] = {
      {std::wstring(259, L'a'), CP_ACP, 259},
      {std::wstring(260, L'a'), CP_ACP, 0},
      {std::wstring(300, L'a'), CP_ACP, 0},
      {[&] {
         std::wstring s;
         for (int i = 0; i < 129; ++i) s += zhong;
         return s;
       }(),
       CP_ACP, 258},
      {[&] {
         std::wstring s;
         for (int i = 0; i < 130; ++i) s += zhong;
         return s;
       }(),
       CP_ACP, 0},
      {[&] {
         std::wstring s;
         for (int i = 0; i < 86; ++i) s += zhong;
         return s;
       }(),
       CP_UTF8, 258},
      {[&] {
         std::wstring s;
         for (int i = 0; i < 87; ++i) s += zhong;
         return s;
       }(),
       CP_UTF8, 0},
      {L"D:\\软件下载\\", CP_OEMCP, 12},
      {L"", CP_ACP, 0},
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH] = {};
    // The return value is 0 whether or not the text fitted, so an empty buffer is what shows a
    // refusal.
    EXPECT_EQ(WideToMultiByteBuf(c.text.c_str(), buffer, MAX_PATH, c.codePage), 0);
    EXPECT_EQ(strlen(buffer), c.expectedBytes) << c.text.size() << " characters, code page " << c.codePage;
    if (c.expectedBytes) {
      EXPECT_EQ(std::string(buffer), Narrow(c.text, c.codePage));
    }
  }

  std::string ansi259(259, 'a'), ansi260(260, 'a');
  wchar_t wide[MAX_PATH] = {};
  // The text that is refused comes first, while the buffer is still empty; the one that fits then
  // fills it.
  AnsiToWideBuf(ansi260.c_str(), wide, MAX_PATH);
  EXPECT_EQ(wcslen(wide), 0u);
  AnsiToWideBuf(ansi259.c_str(), wide, MAX_PATH);
  EXPECT_EQ(wcslen(wide), 259u);
  wchar_t chinese[MAX_PATH] = {};
  AnsiToWideBuf("\xd6\xd0\xce\xc4", chinese, MAX_PATH);  // 中文 in code page 936
  EXPECT_STREQ(chinese, L"中文");
  // Room is counted in wide characters here: the 4 bytes become 2 characters, which with the
  // terminator need exactly 3. The buffer of 2 below is one short and stays empty.
  wchar_t small[3] = {};
  AnsiToWideBuf("\xd6\xd0\xce\xc4", small, 3);
  EXPECT_STREQ(small, L"中文");
  wchar_t tooSmall[2] = {};
  AnsiToWideBuf("\xd6\xd0\xce\xc4", tooSmall, 2);
  EXPECT_STREQ(tooSmall, L"");
  wchar_t fromUtf8[MAX_PATH] = {};
  Utf8ToWideBuf("\xe4\xb8\xad\xe6\x96\x87", fromUtf8, MAX_PATH);
  EXPECT_STREQ(fromUtf8, L"中文");
}

// The same path in three encodings, each written out by hand, so that a conversion is compared
// with fixed bytes and not with the result of another conversion. The variants ending in ByCopy
// must give the same as the others.
TEST_F(Conversions, StringsInTheAnsiCodePageAndUtf8) {
  const std::wstring wide = L"D:\\软件下载\\QQ.exe";
  const std::string ansi = "D:\\\xc8\xed\xbc\xfe\xcf\xc2\xd4\xd8\\QQ.exe";
  const std::string utf8 = "D:\\\xe8\xbd\xaf\xe4\xbb\xb6\xe4\xb8\x8b\xe8\xbd\xbd\\QQ.exe";
  EXPECT_EQ(WStringToAnsi(wide), ansi);
  EXPECT_EQ(WStringToAnsiByCopy(wide), ansi);
  EXPECT_EQ(WideToMultiByteString(wide.c_str(), CP_ACP), ansi);
  EXPECT_EQ(WideToUtf8String(wide.c_str()), utf8);
  EXPECT_EQ(AnsiStringToWString(ansi), wide);
  EXPECT_EQ(AnsiStringToWStringByCopy(ansi), wide);
  EXPECT_EQ(Utf8StringToAnsi(utf8), ansi);
  EXPECT_EQ(AnsiStringToUtf8(ansi), utf8);
  EXPECT_EQ(WideToUtf8String(L""), "");
  EXPECT_EQ(AnsiStringToWString(""), L"");
  // Thai is not in code page 936: it comes back as the code page's default character.
  EXPECT_STREQ(WideToAnsiCString(L"软件ก").GetString(), L"软件?");
  EXPECT_STREQ(WideToAnsiCString(L"").GetString(), L"");
}

// Each character of delimiters separates by itself; they aren't matched as one string. Delimiters
// side by side, or at either end, give empty pieces, so ";a;" makes three. Without delimiters the
// text stays whole, but an empty text gives no piece at all, not one empty piece.
TEST(SplitWide, AtEveryDelimiterCharacter) {
  struct Case {
    std::wstring text, delimiters;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"a;b,c", L";,", {L"a", L"b", L"c"}},
      {L"a;;b", L";", {L"a", L"", L"b"}},
      {L";a;", L";", {L"", L"a", L""}},
      {L"abc", L";", {L"abc"}},
      {L"abc", L"", {L"abc"}},
      {L"", L";", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitWideString(c.text, c.delimiters), c.pieces) << Narrow(c.text);
}

}  // namespace
