// Writing a program's icon as a 32-bit .ico file: the colour bitmap with its alpha, or with the
// mask turned into alpha for icons that have none.
#include "runtime/companion/ProgramIcon.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <vector>

namespace companion {

namespace {

// Extracts an icon from the file that a display icon text names and saves it as a one-image .ico.
// SaveProgramIcon splits the text into path and index, reads the colour and mask bitmaps as
// bottom-up pixel rows, fills in alpha where there is none, lays out directory, header, pixels and
// mask in one buffer and passes it to WriteWhole. The guards free the icon and bitmaps on each
// early return.
struct IconGuard {
  HICON icon = nullptr;
  ~IconGuard() {
    if (icon) DestroyIcon(icon);
  }
};
struct BitmapGuard {
  HBITMAP bmp = nullptr;
  ~BitmapGuard() {
    if (bmp) DeleteObject(bmp);
  }
};

#pragma pack(push, 1)
// Copied into the file byte for byte, hence the packing: padding would shift the fields after it.
struct IconDir {
  uint16_t reserved, type, count;
};
struct IconDirEntry {
  uint8_t width, height, colors, reserved;
  uint16_t planes, bitCount;
  uint32_t bytes, offset;
};
#pragma pack(pop)
static_assert(sizeof(IconDir) == 6 && sizeof(IconDirEntry) == 16);

// Writes beside the target and renames, so a half-written file never stands under the final name,
// where SaveProgramIcon would take it for finished. The handle was opened without sharing and must
// be closed before the move.
bool WriteWhole(const std::wstring& path, const std::vector<uint8_t>& data) {
  std::wstring tmp = path + L".tmp";
  HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool ok = WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &wrote, nullptr) && wrote == data.size();
  CloseHandle(f);
  if (ok) ok = MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileW(tmp.c_str());
  return ok;
}

}  // namespace

bool SaveProgramIcon(const std::wstring& displayIcon, const std::wstring& target) {
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  std::wstring file = displayIcon;
  int index = 0;
  // The last comma is used because the path may contain others. "C:\App\app.exe,-101" gives the
  // path and index -101; a negative index selects an icon by resource id.
  size_t comma = file.find_last_of(L',');
  if (comma != std::wstring::npos && comma + 1 < file.size()) {
    index = _wtoi(file.c_str() + comma + 1);
    file.resize(comma);
  }
  while (!file.empty() && (file.back() == L' ')) file.pop_back();
  // The quotes go only after the index is cut off, since it stands outside them.
  if (file.size() >= 2 && file.front() == L'"' && file.back() == L'"') file = file.substr(1, file.size() - 2);
  if (file.empty()) return false;

  IconGuard icon;
  if (ExtractIconExW(file.c_str(), index, &icon.icon, nullptr, 1) == 0 || !icon.icon) return false;
  ICONINFO info = {};
  if (!GetIconInfo(icon.icon, &info)) return false;
  // GetIconInfo creates both bitmaps for the caller, who has to delete them.
  BitmapGuard color{info.hbmColor}, mask{info.hbmMask};
  if (!color.bmp) return false;  // a monochrome icon: not worth a picture
  BITMAP bm = {};
  GetObjectW(color.bmp, sizeof(bm), &bm);
  const int w = bm.bmWidth, h = bm.bmHeight;
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return false;

  BITMAPINFOHEADER bih = {};
  bih.biSize = sizeof(bih);
  bih.biWidth = w;
  bih.biHeight = h;  // bottom-up, as an .ico stores it
  bih.biPlanes = 1;
  bih.biBitCount = 32;
  bih.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  HDC dc = GetDC(nullptr);
  BITMAPINFO bi = {};
  bi.bmiHeader = bih;
  int rows = GetDIBits(dc, color.bmp, 0, h, pixels.data(), &bi, DIB_RGB_COLORS);
  // The AND mask, one bit a pixel, rows padded to 32 bits.
  const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  // For a width of 48 the stride is 8 bytes, so 48 rows take 384.
  std::vector<uint8_t> andMask(maskStride * h, 0);
  // At one bit a pixel GetDIBits also writes a table of two colours, while a plain BITMAPINFO has
  // room for one.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } mi = {};
  mi.header = bih;
  mi.header.biBitCount = 1;
  // A failed mask read is not fatal: an icon without alpha then becomes fully opaque.
  bool haveMask = mask.bmp && GetDIBits(dc, mask.bmp, 0, h, andMask.data(), reinterpret_cast<BITMAPINFO*>(&mi),
                                        DIB_RGB_COLORS) == h;
  ReleaseDC(nullptr, dc);
  if (rows != h) return false;

  bool anyAlpha = false;
  // If no pixel has a top byte set, the picture would be wholly transparent as it stands, so alpha
  // is made from the mask.
  for (uint32_t px : pixels) anyAlpha |= (px >> 24) != 0;
  if (!anyAlpha) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
        bool transparent = haveMask && (andMask[y * maskStride + x / 8] & (0x80 >> (x % 8)));
        uint32_t& px = pixels[static_cast<size_t>(y) * w + x];
        px = (px & 0x00FFFFFF) | (transparent ? 0 : 0xFF000000u);
      }
  }

  bih.biHeight = h * 2;  // an .ico's image counts the colour and the mask rows
  // A 32 x 32 icon takes 40 + 4096 + 128 = 4264 bytes, placed at offset 22.
  const uint32_t imageBytes = static_cast<uint32_t>(sizeof(bih) + pixels.size() * sizeof(uint32_t) + andMask.size());
  std::vector<uint8_t> out(sizeof(IconDir) + sizeof(IconDirEntry) + imageBytes);
  IconDir dir = {0, 1, 1};
  // The size fields are one byte wide, and the format writes 256 as 0.
  IconDirEntry entry = {static_cast<uint8_t>(w >= 256 ? 0 : w),
                        static_cast<uint8_t>(h >= 256 ? 0 : h),
                        0,
                        0,
                        1,
                        32,
                        imageBytes,
                        static_cast<uint32_t>(sizeof(IconDir) + sizeof(IconDirEntry))};
  uint8_t* p = out.data();
  memcpy(p, &dir, sizeof(dir));
  p += sizeof(dir);
  memcpy(p, &entry, sizeof(entry));
  p += sizeof(entry);
  memcpy(p, &bih, sizeof(bih));
  p += sizeof(bih);
  memcpy(p, pixels.data(), pixels.size() * sizeof(uint32_t));
  p += pixels.size() * sizeof(uint32_t);
  memcpy(p, andMask.data(), andMask.size());
  return WriteWhole(target, out);
}

}  // namespace companion
