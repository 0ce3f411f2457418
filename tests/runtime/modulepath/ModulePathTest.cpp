// The executable's folder as every module reads it: the growing buffer against a system that
// cuts a long path (terminated or not), the longest path there is, and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ModulePath.h"
#include "tests/support/TextCases.h"

namespace {

// A GetModuleFileNameW that holds a path of a chosen length and records the room of each call.
struct FakeModule {
  std::wstring path;
  bool terminatesCut = true;  // a cut answer ends in a terminator (newer systems) or not (older, Wine)
  bool fails = false;
  std::vector<DWORD> rooms;
};
FakeModule g_fake;

DWORD WINAPI FakeModuleFileName(HMODULE, LPWSTR name, DWORD room) {
  g_fake.rooms.push_back(room);
  if (g_fake.fails) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const DWORD length = static_cast<DWORD>(g_fake.path.size());
  if (length < room) {
    wmemcpy(name, g_fake.path.c_str(), length + 1);
    return length;
  }
  wmemcpy(name, g_fake.path.c_str(), room);
  if (g_fake.terminatesCut) name[room - 1] = L'\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return room;
}

// "C:\" and folders of ten characters up to exactly length characters, ending in "\a.exe".
std::wstring PathOfLength(size_t length) {
  std::wstring path = L"C:";
  while (path.size() + 11 + 6 <= length) path += L"\\" + std::wstring(10, L'长');
  path += L"\\";
  path += std::wstring(length - path.size() - 5, L'x');
  path += L"a.exe";
  return path;
}

TEST(ModulePath, GrowsUntilThePathFitsAndNeverHandsOutACutOne) {
  struct Case {
    const char* what;
    size_t length;
    bool terminatesCut;
    std::vector<DWORD> rooms;
    bool whole;  // else empty
  } cases[] = {
      {"short", 20, true, {260}, true},
      {"259 characters fit in 260", 259, true, {260}, true},
      {"260 characters leave no room for the terminator", 260, true, {260, 520}, true},
      {"a cut answer without terminator", 1000, false, {260, 520, 1040}, true},
      {"the longest path there is", 32767, false, {260, 520, 1040, 2080, 4160, 8320, 16640, 32768}, true},
      {"longer than any path the system has", 32768, true, {260, 520, 1040, 2080, 4160, 8320, 16640, 32768}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_fake = FakeModule{};
    g_fake.path = PathOfLength(c.length);
    ASSERT_EQ(g_fake.path.size(), c.length);
    g_fake.terminatesCut = c.terminatesCut;
    const std::wstring got = vandrel::ReadModulePath(nullptr, &FakeModuleFileName);
    EXPECT_EQ(g_fake.rooms, c.rooms);
    if (c.whole) {
      EXPECT_TRUE(got == g_fake.path) << "got " << got.size() << " characters of " << c.length;
    } else {
      EXPECT_TRUE(got.empty()) << "got " << got.size() << " characters";
    }
  }
  g_fake = FakeModule{};
  g_fake.fails = true;
  EXPECT_TRUE(vandrel::ReadModulePath(nullptr, &FakeModuleFileName).empty()) << "the system's failure";
  EXPECT_EQ(g_fake.rooms.size(), 1u);
}

TEST(ModulePath, FolderKeepsItsBackslash) {
  const testcases::TextCase pathAndFolder[] = {
      {L"C:\\Program Files\\Vandrel\\Vandrel.exe", L"C:\\Program Files\\Vandrel\\"},
      {L"C:\\Vandrel.exe", L"C:\\"},
      {L"\\\\?\\C:\\long\\Vandrel.exe", L"\\\\?\\C:\\long\\"},
      {L"\\\\server\\share\\Vandrel.exe", L"\\\\server\\share\\"},
      {L"Vandrel.exe", L""},
      {L"", L""},
  };
  testcases::ExpectEachText(vandrel::FolderOfModulePath, pathAndFolder);
}

TEST(ModulePath, TheRealOneIsThisProgramsFolder) {
  std::vector<wchar_t> self(vandrel::kLongestPath + 1);
  const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  ASSERT_GT(n, 0u);
  const std::wstring path(self.data(), n);
  EXPECT_TRUE(vandrel::ModulePath() == path);
  const std::wstring folder = vandrel::ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), L'\\');
  EXPECT_TRUE(path.compare(0, folder.size(), folder) == 0 && path.find(L'\\', folder.size()) == std::wstring::npos);
}

}  // namespace
