// SkinPackage: the central directory of the zip archive is read once; members inflate on demand.
#include "SkinPackage.h"

#include <zlib.h>

#include <cstring>

namespace {
// Bytes go through unsigned char because a signed char of 0x80 or more would extend its sign over
// the higher bits. The caller checks the range first.
unsigned Read16(const std::string& b, size_t at) { return (unsigned char)b[at] | ((unsigned char)b[at + 1] << 8); }
unsigned Read32(const std::string& b, size_t at) { return Read16(b, at) | (Read16(b, at + 2) << 16); }
// True when n bytes from at lie inside b. Offsets come from the file: on a 32-bit build
// "at + n > size" can wrap round to a small number and pass.
bool Within(const std::string& b, size_t at, size_t n) { return at <= b.size() && n <= b.size() - at; }
}  // namespace

// Directory entries and lookups both pass through here, so their keys agree: "\Images\Bg.PNG"
// becomes "images/bg.png".
std::string SkinPackage::NormalizePath(const CString& path) {
  CString p(path);
  p.Replace(L'\\', L'/');
  while (p.GetLength() && p[0] == L'/') p = p.Mid(1);
  p.MakeLower();
  // The count includes the terminating zero, hence n - 1 characters in the string.
  int n = WideCharToMultiByte(CP_UTF8, 0, p, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, p, -1, &out[0], n, nullptr, nullptr);
  return out;
}

BOOL SkinPackage::Open(const CString& path) {
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  LARGE_INTEGER size;
  std::string bytes;
  // Staying under 1 GiB lets the size fit the DWORD that ReadFile takes.
  BOOL ok = GetFileSizeEx(f, &size) && size.QuadPart > 0 && size.QuadPart < 0x40000000;
  if (ok) {
    bytes.resize((size_t)size.QuadPart);
    DWORD got = 0;
    ok = ReadFile(f, &bytes[0], (DWORD)bytes.size(), &got, nullptr) && got == bytes.size();
  }
  CloseHandle(f);
  return ok && OpenFromMemory(std::move(bytes));
}

// Replaces whatever was open, also on failure, which leaves the package empty. The members hold
// offsets into m_bytes, so they must go with the old bytes. No lock is taken: it must not run
// while another thread reads.
BOOL SkinPackage::OpenFromMemory(std::string bytes) {
  m_bytes = std::move(bytes);
  m_members.clear();
  m_cache.clear();
  if (!ParseDirectory()) {
    m_bytes.clear();
    m_members.clear();
    return FALSE;
  }
  return TRUE;
}

BOOL SkinPackage::ParseDirectory() {
  const std::string& b = m_bytes;
  if (b.size() < 22) return FALSE;
  // The end-of-directory record lies within the last 64 KiB + 22 bytes.
  size_t lowest = b.size() > 65557 ? b.size() - 65557 : 0;
  size_t eocd = std::string::npos;
  // Searches backwards from the last place where a 22-byte record fits, so the match nearest the
  // end wins. For 100 bytes the first offset tried is 78.
  for (size_t at = b.size() - 22 + 1; at-- > lowest;) {
    if (Read32(b, at) == 0x06054b50) {
      eocd = at;
      break;
    }
  }
  if (eocd == std::string::npos) return FALSE;
  unsigned count = Read16(b, eocd + 10);
  size_t dir = Read32(b, eocd + 16);
  for (unsigned i = 0; i < count; ++i) {
    // One bad entry fails the whole archive; this also checks the offset advanced at the end of
    // the previous round.
    if (!Within(b, dir, 46) || Read32(b, dir) != 0x02014b50) return FALSE;
    unsigned flags = Read16(b, dir + 8);
    Member m;
    m.method = Read16(b, dir + 10);
    m.compressedSize = Read32(b, dir + 20);
    m.size = Read32(b, dir + 24);
    unsigned nameLen = Read16(b, dir + 28), extraLen = Read16(b, dir + 30), commentLen = Read16(b, dir + 32);
    m.localHeader = Read32(b, dir + 42);
    m.crc = Read32(b, dir + 16);
    if (!Within(b, dir + 46, nameLen)) return FALSE;
    std::string raw = b.substr(dir + 46, nameLen);
    // Names are UTF-8 when flag bit 11 is set, else in the OEM code page.
    UINT cp = (flags & 0x800) ? CP_UTF8 : CP_OEMCP;
    int wn = MultiByteToWideChar(cp, 0, raw.data(), (int)raw.size(), nullptr, 0);
    CString name;
    if (wn > 0) {
      wchar_t* w = name.GetBuffer(wn);
      MultiByteToWideChar(cp, 0, raw.data(), (int)raw.size(), w, wn);
      name.ReleaseBuffer(wn);
    }
    // Names ending in "/" are folders and are skipped. If two names normalize to the same key, the
    // later entry replaces the earlier.
    if (!name.IsEmpty() && name[name.GetLength() - 1] != L'/') m_members[NormalizePath(name)] = m;
    dir += 46 + nameLen + extraLen + commentLen;
  }
  return TRUE;
}

// Needs no lock against ReadMember, which changes m_cache but not m_members. TRUE does not promise
// a successful read: an empty or oversized member is listed too.
BOOL SkinPackage::HasMember(const CString& path) const { return m_members.count(NormalizePath(path)) != 0; }

BOOL SkinPackage::ReadMember(const CString& path, std::string& data) {
  EnterCriticalSection(&m_cs);
  BOOL found = ReadMemberLocked(path, data);
  LeaveCriticalSection(&m_cs);
  return found;
}

// Call with m_cs held, since a first read adds to m_cache. On failure data is untouched and
// nothing is cached, so the next call tries again.
BOOL SkinPackage::ReadMemberLocked(const CString& path, std::string& data) {
  std::string key = NormalizePath(path);
  auto cached = m_cache.find(key);
  if (cached != m_cache.end()) {
    data = cached->second;
    return TRUE;
  }
  auto it = m_members.find(key);
  if (it == m_members.end()) return FALSE;
  const Member& m = it->second;
  // Checked before the output is allocated, as the size is only what the directory claims.
  if (m.size == 0 || m.size > kMaxMemberSize) return FALSE;
  const std::string& b = m_bytes;
  if (!Within(b, m.localHeader, 30) || Read32(b, m.localHeader) != 0x04034b50) return FALSE;
  // The name and extra lengths are read again from the local header, whose extra field can differ
  // from the directory's. A header at 0 with a 9-byte name and no extra field puts the data at 39.
  size_t start = (size_t)m.localHeader + 30 + Read16(b, m.localHeader + 26) + Read16(b, m.localHeader + 28);
  // The first test catches a sum that wrapped round where size_t has 32 bits.
  if (start < m.localHeader || !Within(b, start, m.compressedSize)) return FALSE;
  std::string out;
  if (m.method == 0) {
    if (m.compressedSize != m.size) return FALSE;
    out.assign(b, start, m.size);
  } else if (m.method == 8) {
    out.resize(m.size);
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    // Negative window bits select raw deflate: zip members carry no zlib header or checksum.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return FALSE;
    zs.next_in = (Bytef*)(b.data() + start);
    zs.avail_in = m.compressedSize;
    zs.next_out = (Bytef*)&out[0];
    zs.avail_out = m.size;
    int rc = inflate(&zs, Z_FINISH);
    // Both tests are needed: a stream can end properly yet give fewer bytes than the directory
    // states.
    bool ok = rc == Z_STREAM_END && zs.total_out == m.size;
    inflateEnd(&zs);
    if (!ok) return FALSE;
  } else {
    return FALSE;
  }
  // Covers stored members as well, which have passed no other check of their content.
  if ((unsigned)crc32(0, (const Bytef*)out.data(), (uInt)out.size()) != m.crc) return FALSE;
  // The cache keeps its own copy, so the caller may change data freely.
  m_cache[key] = out;
  data = std::move(out);
  return TRUE;
}
