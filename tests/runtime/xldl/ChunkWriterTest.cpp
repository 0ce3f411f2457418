// The writer ring of a connection: bytes reach the file exactly, across the ring's wrap and
// several runs at other offsets; a failing write stops the run and is reported, and the
// writer works again for the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runtime/xldl/ChunkWriter.h"
#include "tests/runtime/xldl/XlTestSupport.h"

using namespace xltest;

namespace {

HANDLE OpenFile(const std::wstring& path, DWORD access, DWORD disposition) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Fills the writer with data in reads of 1..maxRead bytes, as a connection does.
void Feed(ChunkWriter& writer, const char* data, size_t size, DWORD maxRead, unsigned seed) {
  std::mt19937 random(seed);
  size_t at = 0;
  while (at < size) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(size - at, 1 + random() % maxRead));
    DWORD room = 0;
    char* into = writer.Room(want, &room);
    ASSERT_NE(into, nullptr);
    ASSERT_GE(room, 1u);
    ASSERT_LE(room, want);
    std::copy(data + at, data + at + room, into);
    writer.Fill(room);
    at += room;
  }
}

struct RunCase {
  const char* name;
  DWORD ringBytes;
  DWORD maxRead;
  size_t total;
};

TEST(ChunkWriterTest, RunsReachTheFileExactly) {
  const RunCase cases[] = {
      {"reads larger than the ring", 1000, 4096, 100000},
      {"ring not a multiple of the reads", 4099, 3000, 3 * 1024 * 1024},
      {"the default ring, reads of a connection", ChunkWriter::kDefaultRingBytes, 256 * 1024, 9 * 1024 * 1024 + 17},
      {"writes cut to the largest one", 3 * ChunkWriter::kMaxWriteBytes, 256 * 1024, 8 * 1024 * 1024},
  };
  const std::wstring folder = FreshFolder(L"writer-runs");
  unsigned seed = 1;
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = folder + L"\\out.bin";
    HANDLE file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Two runs, the upper part of the file first, as a connection that took another's half.
    const std::vector<char> data = RandomBytes(c.total, ++seed);
    const size_t half = c.total / 2 + 3;
    {
      ChunkWriter writer(c.ringBytes);
      writer.Begin(file, static_cast<int64_t>(half));
      Feed(writer, data.data() + half, c.total - half, c.maxRead, ++seed);
      ASSERT_TRUE(writer.Flush());
      EXPECT_EQ(writer.WrittenEnd(), static_cast<int64_t>(c.total));
      writer.Begin(file, 0);
      EXPECT_EQ(writer.WrittenEnd(), 0);
      Feed(writer, data.data(), half, c.maxRead, ++seed);
      ASSERT_TRUE(writer.Flush());
      EXPECT_EQ(writer.WrittenEnd(), static_cast<int64_t>(half));
    }
    CloseHandle(file);
    std::vector<char> read;
    ASSERT_TRUE(ReadWholeFile(path, &read));
    ASSERT_EQ(read.size(), data.size());
    EXPECT_TRUE(read == data) << "the file differs from the bytes filled";
  }
}

TEST(ChunkWriterTest, WhatIsFilledIsWrittenWhenTheWriterEnds) {
  const std::wstring path = FreshFolder(L"writer-end") + L"\\out.bin";
  HANDLE file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::vector<char> data = RandomBytes(700000, 7);
  {
    ChunkWriter writer;
    writer.Begin(file, 0);
    Feed(writer, data.data(), data.size(), 65536, 8);
  }
  CloseHandle(file);
  std::vector<char> read;
  ASSERT_TRUE(ReadWholeFile(path, &read));
  EXPECT_TRUE(read == data);
}

TEST(ChunkWriterTest, AFailedWriteStopsTheRunAndTheNextRunWrites) {
  const std::wstring folder = FreshFolder(L"writer-fail");
  const std::wstring path = folder + L"\\out.bin";
  ASSERT_TRUE(WriteWholeFile(path, std::vector<char>(10, 'x')));
  // A handle that may only read: every write on it fails, as on a full disk.
  HANDLE readOnly = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  ChunkWriter writer(4096);
  writer.Begin(readOnly, 100);
  DWORD room = 0;
  char* into = writer.Room(1000, &room);
  ASSERT_NE(into, nullptr);
  writer.Fill(room);
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(writer.WrittenEnd(), 100) << "bytes of a failed write counted as written";
  EXPECT_EQ(writer.Room(1000, &room), nullptr) << "room handed out after a failed write";
  CloseHandle(readOnly);

  HANDLE file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::vector<char> data = RandomBytes(20000, 9);
  writer.Begin(file, 0);
  Feed(writer, data.data(), data.size(), 3000, 10);
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(writer.WrittenEnd(), 20000);
  CloseHandle(file);
  std::vector<char> read;
  ASSERT_TRUE(ReadWholeFile(path, &read));
  EXPECT_TRUE(read == data);
}

}  // namespace
