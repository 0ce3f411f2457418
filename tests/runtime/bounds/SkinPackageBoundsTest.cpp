// The skin package against offsets near the top of the 32-bit range: "offset + n > size"
// wraps round for them and would let the reader look below its buffer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "runtime/toolkit/SkinPackage.h"
#include "tests/runtime/bounds/GuardedAllocation.h"

namespace {

void Put16(std::string& b, unsigned v) {
  b += (char)(v & 0xFF);
  b += (char)((v >> 8) & 0xFF);
}
void Put32(std::string& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Set32(std::string& b, size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (char)((v >> (8 * i)) & 0xFF);
}

// A zip archive with one stored member; the offsets of its directory entry and end record.
struct Archive {
  std::string bytes;
  size_t central = 0, end = 0;
};

Archive OneMember(const std::string& name, const std::string& data) {
  unsigned crc = (unsigned)crc32(0, (const Bytef*)data.data(), (uInt)data.size());
  Archive a;
  std::string& b = a.bytes;
  Put32(b, 0x04034b50);
  Put16(b, 20);
  Put16(b, 0);
  Put16(b, 0);  // stored
  Put32(b, 0);
  Put32(b, crc);
  Put32(b, (unsigned)data.size());
  Put32(b, (unsigned)data.size());
  Put16(b, (unsigned)name.size());
  Put16(b, 0);
  b += name + data;
  a.central = b.size();
  Put32(b, 0x02014b50);
  Put16(b, 20);
  Put16(b, 20);
  Put16(b, 0);
  Put16(b, 0);
  Put32(b, 0);
  Put32(b, crc);
  Put32(b, (unsigned)data.size());
  Put32(b, (unsigned)data.size());
  Put16(b, (unsigned)name.size());
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  Put32(b, 0);
  Put32(b, 0);  // local header at 0
  b += name;
  a.end = b.size();
  Put32(b, 0x06054b50);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, 1);
  Put32(b, (unsigned)(a.end - a.central));
  Put32(b, (unsigned)a.central);
  Put16(b, 0);
  return a;
}

// The bytes in a block of their own right after an unreadable page, handed over without a copy.
std::string Guarded(const std::string& bytes) {
  guarded::GuardNextAllocation(bytes.size() + 1);
  std::string out(bytes.size(), '\0');
  out.replace(0, bytes.size(), bytes);
  return out;
}

}  // namespace

TEST(SkinPackageBounds, OffsetsNearTheTopOfTheRangeAreRefusedNotWrapped) {
  Archive good = OneMember("xml/a.xml", "<root/>");
  {
    SkinPackage package;
    ASSERT_TRUE(package.OpenFromMemory(Guarded(good.bytes)));
    std::string data;
    EXPECT_TRUE(package.ReadMember(L"xml\\a.xml", data));
    EXPECT_EQ(data, "<root/>");
  }
  // The directory's offset in the end record.
  for (unsigned offset : {0xFFFFFFF0u, 0xFFFFFFD3u, 0xFFFFFFFFu}) {
    std::string bytes = good.bytes;
    Set32(bytes, good.end + 16, offset);
    SkinPackage package;
    EXPECT_FALSE(package.OpenFromMemory(Guarded(bytes))) << std::hex << offset;
  }
  // A member's local header offset.
  for (unsigned offset : {0xFFFFFFF0u, 0xFFFFFFE3u}) {
    std::string bytes = good.bytes;
    Set32(bytes, good.central + 42, offset);
    SkinPackage package;
    ASSERT_TRUE(package.OpenFromMemory(Guarded(bytes)));
    std::string data;
    EXPECT_FALSE(package.ReadMember(L"xml\\a.xml", data)) << std::hex << offset;
  }
}
