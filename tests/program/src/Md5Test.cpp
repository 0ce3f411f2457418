// MD5_CTX and GetFileMd5Hex against RFC 1321's test suite and digests made elsewhere (Python's
// hashlib) for lengths around the 56- and 64-byte padding edges and the 260-byte read chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "src/MD5.h"
#include "src/OtherFun.h"
#include "tests/program/src/TestFiles.h"

namespace {

// Each call writes two digits and a terminator, and the next call overwrites that terminator. The
// last one lands at index 32, which is why the buffer has 33 characters.
std::string Hex(const unsigned char digest[16]) {
  char text[33];
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

// Gives 3, 10, 17 and so on. As 7 and 256 share no factor, the sequence repeats only after 256
// bytes, so neighbouring 64-byte blocks differ and a swapped or repeated block changes the digest.
// The digests in kPatterns belong to this formula; change both together.
std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
  return bytes;
}

// The pointer is good only as long as the string lives and isn't changed.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Vector {
  std::string input;
  const char* md5;
};

// The last two inputs, 62 and 80 characters long, need a second block: the first for its padding,
// the other for the text itself.
const Vector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Holds just the length; the bytes come from Pattern.
struct PatternVector {
  size_t length;
  const char* md5;
};

// 55 bytes are the most that one block takes, with the 0x80 byte and the 8-byte length: 55 + 1 + 8
// = 64. From 56 on, padding spills into another block. 260 and 520 end exactly at a read chunk.
const PatternVector kPatterns[] = {
    {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
    {63, "a62f6d59e837867693f042f5b8f5a236"},  {64, "7160b8fb5e9e4023d549c3971fbaeead"},
    {65, "70bd662e7aefbda85a0f7244167b7897"},  {259, "0514870de87fe88d20e8611a73afe3c6"},
    {260, "0be6983288d1d506b6f571a2ecf7765d"}, {261, "084b3aa463a379e90d38853655ddb16f"},
    {520, "09015518bc745a0958068312e88f73fc"}, {100000, "59f08777fcd1aa2b8e0c8f892cfaae09"},
};

TEST(Md5Context, Rfc1321SuiteAndReuseAfterFinal) {
  MD5_CTX context;  // one object for all: Final sets it back to its initial state
  for (const Vector& v : kRfc1321) {
    context.Update(Bytes(v.input), static_cast<unsigned>(v.input.size()));
    unsigned char digest[16];
    context.Final(digest);
    EXPECT_EQ(Hex(digest), v.md5) << '"' << v.input << '"';
  }
}

TEST(Md5Context, InputSplitAnywhereGivesTheSameDigest) {
  for (const PatternVector& v : kPatterns) {
    std::string bytes = Pattern(v.length);
    // Pieces of 63 and 65 bytes move the block edge through the input, 64 keeps to it, and the
    // full length goes in with one call.
    for (size_t piece : {size_t(1), size_t(7), size_t(63), size_t(64), size_t(65), v.length}) {
      MD5_CTX context;
      for (size_t at = 0; at < bytes.size(); at += piece) {
        // The last piece may be shorter: 259 bytes in pieces of 65 go in as 65, 65, 65 and 64.
        size_t n = std::min(piece, bytes.size() - at);
        context.Update(Bytes(bytes) + at, static_cast<unsigned>(n));
      }
      unsigned char digest[16];
      context.Final(digest);
      EXPECT_EQ(Hex(digest), v.md5) << v.length << " bytes in pieces of " << piece;
    }
  }
}

TEST(FileMd5, DigestsOfFilesAroundTheReadChunk) {
  TempFolder folder;
  std::vector<std::pair<std::string, std::string>> cases = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                                                            {"abc", "900150983cd24fb0d6963f7d28e17f72"}};
  for (const PatternVector& v : kPatterns) cases.push_back({Pattern(v.length), v.md5});
  for (const auto& c : cases) {
    // The same name is used in each round, so a digest left over from the file's former content
    // would show.
    std::wstring path = folder / L"file.bin";
    ASSERT_TRUE(WriteBytes(path, c.first));
    std::string md5;
    ASSERT_EQ(GetFileMd5Hex(Narrow(path).c_str(), md5), 1);
    EXPECT_EQ(md5, c.second) << c.first.size() << " bytes";
    // The next call starts afresh.
    std::string again;
    ASSERT_EQ(GetFileMd5Hex(Narrow(path).c_str(), again), 1);
    EXPECT_EQ(again, c.second);
  }
}

TEST(FileMd5, ChineseFileName) {
  TempFolder folder;
  std::wstring path = folder / L"安装程序.exe";
  ASSERT_TRUE(WriteBytes(path, "abc"));
  std::string md5;
  ASSERT_EQ(GetFileMd5Hex(Narrow(path).c_str(), md5), 1);  // the ANSI code page (936) holds the name
  EXPECT_EQ(md5, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FileMd5, FileThatCannotBeOpenedLeavesTheTextAndTheContext) {
  TempFolder folder;
  std::string md5 = "untouched";
  EXPECT_EQ(GetFileMd5Hex(Narrow(folder / L"missing.bin").c_str(), md5), 0);
  EXPECT_EQ(md5, "untouched");

  // Held open by a writer that shares nothing.
  std::wstring locked = folder / L"locked.bin";
  ASSERT_TRUE(WriteBytes(locked, "abc"));
  // A share mode of 0 makes other opens fail until the handle is closed, which therefore has to
  // come before the last call of this test.
  HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileMd5Hex(Narrow(locked).c_str(), md5), 0);
  EXPECT_EQ(md5, "untouched");
  CloseHandle(holder);

  // The failures leave nothing behind for the next call.
  ASSERT_EQ(GetFileMd5Hex(Narrow(locked).c_str(), md5), 1);
  EXPECT_EQ(md5, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FileMd5, AReadThatFailsPartWayIsAFailureNotTheDigestOfAPart) {
  // A pipe stands for a file whose reads fail part-way (a device error, a network share that
  // goes away): its writer sends part of the bytes and goes, so that the next read fails.
  char name[64];
  // The process id keeps the name apart from that of another run at the same time.
  std::snprintf(name, sizeof name, "\\\\.\\pipe\\vandrel-md5-%lu", GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // Needs its own thread, because ConnectNamedPipe waits until GetFileMd5Hex opens the pipe on
  // this one.
  std::thread writer([pipe] {
    ConnectNamedPipe(pipe, nullptr);
    std::string part = Pattern(5000);
    DWORD wrote = 0;
    WriteFile(pipe, part.data(), static_cast<DWORD>(part.size()), &wrote, nullptr);
    // Waits until the reader has taken all 5000 bytes; disconnecting earlier would discard the
    // rest. The failure thus comes after 19 full chunks of 260 bytes (4940) have been read.
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
  });
  std::string md5 = "untouched";
  EXPECT_EQ(GetFileMd5Hex(name, md5), 0);
  EXPECT_EQ(md5, "untouched");
  // The thread still uses the handle, so it must end before the handle is closed.
  writer.join();
  CloseHandle(pipe);
}

TEST(FileMd5, CallsOnSeveralThreadsAtOnceEachGetTheirOwnDigest) {
  TempFolder folder;
  struct Input {
    std::wstring path;
    std::string expected;
  };
  std::vector<Input> inputs;
  for (int i = 0; i < 4; ++i) {
    std::wstring path = folder / (L"f" + std::to_wstring(i) + L".bin");
    // The lengths differ, from 200000 to 212297 bytes, so each file has its own digest and a
    // mix-up between threads is noticed.
    std::string bytes = Pattern(200000 + i * 4099);
    ASSERT_TRUE(WriteBytes(path, bytes));
    std::string md5;
    // The expected digests are taken one after another, before a second thread runs.
    ASSERT_EQ(GetFileMd5Hex(Narrow(path).c_str(), md5), 1);
    inputs.push_back({path, md5});
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (const Input& in : inputs)
    threads.emplace_back([&wrong, in] {
      // 4 threads with 30 rounds make 120 calls that overlap. Mistakes are counted in an atomic
      // and checked after the threads have been joined.
      for (int round = 0; round < 30; ++round) {
        std::string md5;
        if (GetFileMd5Hex(Narrow(in.path).c_str(), md5) != 1 || md5 != in.expected) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
