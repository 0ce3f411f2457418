// The installer check's SHA-256 of an open file: known digests, a file longer than one read,
// the hash taken from the file's start wherever its pointer stood, and a handle it cannot read.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

#include "runtime/companion/Sha256.h"

using companion::Sha256OfFile;

namespace {

std::wstring TempFile(const std::string& content) {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"sha", 0, path);
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (!content.empty()) WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(f);
  return path;
}

std::string Hex(const std::array<uint8_t, 32>& hash) {
  std::string out;
  char two[3];
  for (uint8_t b : hash) {
    snprintf(two, sizeof(two), "%02x", b);
    out += two;
  }
  return out;
}

}  // namespace

TEST(InstallerHash, KnownDigestsFromTheFileStart) {
  struct Case {
    std::string content;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Over one read of 64 KiB, and not a multiple of it.
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    std::wstring path = TempFile(c.content);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Read to the end first: the hash starts again from the beginning.
    char sink[4096];
    DWORD got = 0;
    while (ReadFile(f, sink, sizeof(sink), &got, nullptr) && got) {
    }
    std::array<uint8_t, 32> hash{};
    EXPECT_TRUE(Sha256OfFile(f, hash)) << c.content.size() << " bytes";
    EXPECT_EQ(Hex(hash), c.digest) << c.content.size() << " bytes";
    CloseHandle(f);
    DeleteFileW(path.c_str());
  }
}

TEST(InstallerHash, UnreadableHandleFails) {
  std::wstring path = TempFile("abc");
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  std::array<uint8_t, 32> hash{};
  EXPECT_FALSE(Sha256OfFile(f, hash));
  CloseHandle(f);
  DeleteFileW(path.c_str());
}
