// Helpers of the toolkit tests.
#include "TestSkin.h"

#include <zlib.h>

namespace testskin {

namespace {
// Low byte first, as both ZIP and BMP require: 0x1234 is written as 34 12.
void Put16(std::string& s, unsigned v) {
  s.push_back((char)(v & 0xFF));
  s.push_back((char)((v >> 8) & 0xFF));
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
}  // namespace

// Every member is recorded twice: a local header with the data in m_local, and a directory record
// in m_central that points back to it. Method, checksum, sizes and name must agree in both. Empty
// data is always stored, even when compression is asked for.
void ZipWriter::Add(const std::string& name, const std::string& data, bool compress, bool badCrc) {
  unsigned crc = (unsigned)crc32(0, (const Bytef*)data.data(), (uInt)data.size());
  if (badCrc) crc ^= 0x5A5A5A5A;
  std::string body = data;
  unsigned method = 0;
  if (compress && !data.empty()) {
    z_stream zs = {};
    // Negative window bits produce a raw deflate stream; ZIP members carry no zlib header or
    // trailer.
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH is enough; the
    // buffer is then cut to the bytes really written.
    body.assign(deflateBound(&zs, (uLong)data.size()), '\0');
    zs.next_in = (Bytef*)data.data();
    zs.avail_in = (uInt)data.size();
    zs.next_out = (Bytef*)&body[0];
    zs.avail_out = (uInt)body.size();
    deflate(&zs, Z_FINISH);
    body.resize(zs.total_out);
    deflateEnd(&zs);
    method = 8;
  }
  // Taken before anything is appended, so it is the position of this member's local header.
  unsigned offset = (unsigned)m_local.size();
  std::string& l = m_local;
  Put32(l, 0x04034b50);
  Put16(l, 20);
  Put16(l, 0x800);
  Put16(l, method);
  Put32(l, 0);
  Put32(l, crc);
  Put32(l, (unsigned)body.size());
  Put32(l, (unsigned)data.size());
  Put16(l, (unsigned)name.size());
  Put16(l, 0);
  l += name;
  l += body;
  std::string& c = m_central;
  Put32(c, 0x02014b50);
  Put16(c, 20);
  Put16(c, 20);
  Put16(c, 0x800);
  Put16(c, method);
  Put32(c, 0);
  Put32(c, crc);
  Put32(c, (unsigned)body.size());
  Put32(c, (unsigned)data.size());
  Put16(c, (unsigned)name.size());
  Put16(c, 0);
  Put16(c, 0);
  Put16(c, 0);
  Put16(c, 0);
  Put32(c, 0);
  Put32(c, offset);
  c += name;
  ++m_count;
}

// The directory follows the members directly, so its offset in the end record equals the size of
// m_local.
std::string ZipWriter::Finish() {
  std::string out = m_local + m_central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, m_count);
  Put16(out, m_count);
  Put32(out, (unsigned)m_central.size());
  Put32(out, (unsigned)m_local.size());
  Put16(out, 0);
  return out;
}

// Two calls within one clock tick return the same stem, which is why TempFolder adds a counter of
// its own.
CString UniqueStem() {
  CString s;
  s.Format(L"tk%u_%u", GetCurrentProcessId(), GetTickCount());
  return s;
}

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static int counter = 0;
  m_root.Format(L"%s%s_%d\\", base, (const wchar_t*)UniqueStem(), ++counter);
  CreateDirectoryW(m_root, nullptr);
}

TempFolder::~TempFolder() { DeleteTree(m_root); }

// Creates the folders on the way but not the file: "a\b.xml" makes "a" under the root. An existing
// folder only makes CreateDirectoryW fail, which is ignored.
CString TempFolder::Path(const CString& relative) const {
  CString full = m_root + relative;
  for (int i = m_root.GetLength(); i < full.GetLength(); ++i)
    if (full[i] == L'\\') CreateDirectoryW(full.Left(i), nullptr);
  return full;
}

void TempFolder::Write(const CString& relative, const std::string& data) const { WriteFile(Path(relative), data); }

// Replaces an existing file. A failure is silent and shows up only later, when the test misses the
// file.
void WriteFile(const CString& path, const std::string& data) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  if (f != INVALID_HANDLE_VALUE) {
    ::WriteFile(f, data.data(), (DWORD)data.size(), &n, nullptr);
    CloseHandle(f);
  }
}

// A missing file and an empty one both return an empty string. Sharing for writing allows reading
// a file that another handle still has open for writing.
std::string ReadAll(const CString& path) {
  std::string data;
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return data;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof(buf), &n, nullptr) && n) data.append(buf, n);
  CloseHandle(f);
  return data;
}

void DeleteTree(const CString& path) {
  CString dir = path;
  if (dir.Right(1) == L"\\") dir = dir.Left(dir.GetLength() - 1);
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(dir + L"\\*", &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      CString name = fd.cFileName;
      // Without this the recursion would never leave the folder; continue still moves on to
      // FindNextFileW.
      if (name == L"." || name == L"..") continue;
      CString child = dir + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        DeleteTree(child);
      else
        DeleteFileW(child);
    } while (FindNextFileW(h, &fd));
    // The search handle is closed before the folder is removed, since an open one would keep it in
    // place. RemoveDirectoryW needs an empty folder, so the contents go first.
    FindClose(h);
  }
  RemoveDirectoryW(dir);
}

std::string Utf8(const wchar_t* text) { return DuiWideToUtf8(text); }

// Rows are padded to a multiple of 4 bytes: a width of 6 needs 18 and takes 20, so a 6 x 4 picture
// is 54 + 20 * 4 = 134 bytes. colour returns 0xRRGGBB.
std::string MakeBmp(int w, int h, const std::function<unsigned(int, int)>& colour) {
  int stride = (w * 3 + 3) & ~3;
  std::string s;
  s += "BM";
  Put32(s, 54 + stride * h);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, w);
  Put32(s, h);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, stride * h);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  // A positive height means the bottom row comes first; each pixel is written blue, green, red.
  for (int y = h - 1; y >= 0; --y) {
    int written = 0;
    for (int x = 0; x < w; ++x) {
      unsigned c = colour(x, y);
      s.push_back((char)(c & 0xFF));
      s.push_back((char)((c >> 8) & 0xFF));
      s.push_back((char)((c >> 16) & 0xFF));
      written += 3;
    }
    for (; written < stride; ++written) s.push_back(0);
  }
  return s;
}

// Tests the condition before pumping, so one that already holds returns at once. A condition that
// is always false just pumps messages for the given time.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    // The unsigned difference stays right when the tick counter wraps.
    if (GetTickCount() - start > timeoutMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Waits at most 10 ms, so the condition is checked again even when no message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// The resource file must be on disk before the constructor reads it.
ToolkitFixture::ToolkitFixture(const std::string& resourceXml, DWORD lang) {
  resourcePath = folder.Path(L"resource.xml");
  WriteFile(resourcePath, resourceXml);
  new DuiSystem(GetModuleHandleW(nullptr), lang, resourcePath, 11160, 102, L"");
}

// The body runs before the members are destroyed, so the toolkit is gone before its folder is
// deleted.
ToolkitFixture::~ToolkitFixture() { DuiSystem::DeleteInstance(); }

}  // namespace testskin
