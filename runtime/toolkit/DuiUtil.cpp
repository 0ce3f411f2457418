// Colour texts, XML attribute access and the drawing helpers shared by the controls.
#include "platform/toolkit/DuiUtil.h"

#include <cwchar>
#include <cwctype>
#include <map>
#include <string>

#include "platform/toolkit/DuiDefs.h"

namespace {
// Both letter cases work, so L'7' gives 7 and L'c' or L'C' gives 12. The -1 for anything else,
// including the terminator, is what ParseHexColorText tests before it combines two digits.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}
}  // namespace

int DuiStringToInt(const wchar_t* text) { return text ? _wtoi(text) : 0; }

// Matches "true" in lower case exactly; any other text counts only by its leading number, so "1"
// is TRUE while "0", "-1" and "yes" are FALSE.
BOOL DuiStringToBool(const wchar_t* text) {
  if (!text) return FALSE;
  return wcscmp(text, L"true") == 0 || _wtoi(text) > 0;
}

// Reads up to three RRGGBB pairs and forces alpha to 255: "FF8000" becomes 255, 128, 0. A pair
// with a bad digit counts as 0, digits after the sixth are ignored, and null or empty text gives
// opaque black.
Gdiplus::ARGB ParseHexColorText(const wchar_t* text) {
  int comp[3] = {0, 0, 0};
  size_t len = text ? wcslen(text) : 0;
  for (int i = 0; i < 3; ++i) {
    // The second digit of the pair must exist, so with "FF8" the lone 8 is dropped and green and
    // blue stay 0.
    if ((size_t)(2 * i + 1) >= len) break;
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    comp[i] = (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
  }
  return Gdiplus::Color::MakeARGB(255, (BYTE)comp[0], (BYTE)comp[1], (BYTE)comp[2]);
}

// Text without a comma goes to the hex parser. Otherwise the count of numbers picks the layout:
// "255,0,0" is opaque red, while "128,255,0,0" puts alpha first and gives a half-transparent red.
// Null or empty text yields 0, which is fully transparent, unlike the opaque black of
// ParseHexColorText.
Gdiplus::ARGB ParseColorText(const wchar_t* text) {
  if (!text || !*text) return 0;
  if (!wcschr(text, L',')) return ParseHexColorText(text);
  int v[4] = {0, 0, 0, 0};
  int n = 0;
  const wchar_t* p = text;
  while (n < 4) {
    v[n++] = _wtoi(p);
    p = wcschr(p, L',');
    if (!p) break;
    ++p;
  }
  // The BYTE casts keep just the low eight bits, so 256 wraps to 0 instead of being clamped to
  // 255.
  if (n >= 4) return Gdiplus::Color::MakeARGB((BYTE)v[0], (BYTE)v[1], (BYTE)v[2], (BYTE)v[3]);
  return Gdiplus::Color::MakeARGB(255, (BYTE)v[0], (BYTE)v[1], (BYTE)v[2]);
}

// A negative length means the text is null-terminated; a positive one is a byte count and needs no
// terminator.
CString DuiUtf8ToWide(const char* text, int length) {
  if (!text || length == 0 || (length < 0 && !*text)) return CString();
  int n = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
  if (n <= 0) return CString();
  CString out;
  wchar_t* buf = out.GetBuffer(n);
  MultiByteToWideChar(CP_UTF8, 0, text, length, buf, n);
  // With a negative length the API counts the terminator too, so "abc" reports 4 and the string
  // must be released with 3 characters. With an explicit length, n is already the character count.
  out.ReleaseBuffer(length < 0 ? n - 1 : n);
  return out;
}

std::string DuiWideToUtf8(const wchar_t* text) {
  if (!text || !*text) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  // The string holds n - 1 characters but n is passed, because the API also writes the terminator;
  // it lands on the string's own end slot.
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}

// A missing attribute reads as an empty string in pugixml, so callers can't tell it from one that
// is present but empty.
CString DuiXmlAttr(const pugi::xml_node& node, const char* name) { return DuiUtf8ToWide(node.attribute(name).value()); }

// Frames sit side by side in one image: at 300 pixels wide with 3 frames, each is 100 wide and
// frame 2 starts at x = 200. An out-of-range frame falls back to frame 0, and a null image or
// empty target draws nothing.
void DrawImageFrame(Gdiplus::Graphics& g, Gdiplus::Image* image, const Gdiplus::Rect& dest, int frame, int frameCount) {
  if (!image || dest.Width <= 0 || dest.Height <= 0) return;
  if (frameCount < 1) frameCount = 1;
  int fw = (int)image->GetWidth() / frameCount;
  int fh = (int)image->GetHeight();
  if (fw <= 0 || fh <= 0) return;
  if (frame < 0 || frame >= frameCount) frame = 0;
  Gdiplus::ImageAttributes attr;
  attr.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no blurred edges when stretched
  g.DrawImage(image, dest, frame * fw, 0, fw, fh, Gdiplus::UnitPixel, &attr);
}

// Corners keep their pixel size, edges stretch along one axis and the centre along both. Frame
// selection follows the same rules as DrawImageFrame, which also takes over when neither axis has
// a corner.
void DrawImageFrameNineGrid(Gdiplus::Graphics& g, Gdiplus::Image* image, const Gdiplus::Rect& dest, int frame,
                            int frameCount, int cornerX, int cornerY) {
  if (!image || dest.Width <= 0 || dest.Height <= 0) return;
  if (frameCount < 1) frameCount = 1;
  int fw = (int)image->GetWidth() / frameCount;
  int fh = (int)image->GetHeight();
  if (fw <= 0 || fh <= 0) return;
  if (frame < 0 || frame >= frameCount) frame = 0;
  // Capping at half the frame and half the target keeps opposite corners from overlapping. A
  // corner of 8 on a target 12 wide shrinks to 6, which leaves a middle column of width 0.
  int cx = std::min({cornerX, fw / 2, dest.Width / 2});
  int cy = std::min({cornerY, fh / 2, dest.Height / 2});
  if (cx <= 0 && cy <= 0) {
    DrawImageFrame(g, image, dest, frame, frameCount);
    return;
  }
  int sx = frame * fw;
  int srcX[4] = {sx, sx + cx, sx + fw - cx, sx + fw};
  int srcY[4] = {0, cy, fh - cy, fh};
  int dX[4] = {dest.X, dest.X + cx, dest.X + dest.Width - cx, dest.X + dest.Width};
  int dY[4] = {dest.Y, dest.Y + cy, dest.Y + dest.Height - cy, dest.Y + dest.Height};
  Gdiplus::ImageAttributes attr;
  attr.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      int w = dX[c + 1] - dX[c], h = dY[r + 1] - dY[r];
      int sw = srcX[c + 1] - srcX[c], sh = srcY[r + 1] - srcY[r];
      // Cells collapse when a corner is 0 or the corners use up the whole target, and those are
      // skipped.
      if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) continue;
      g.DrawImage(image, Gdiplus::Rect(dX[c], dY[r], w, h), srcX[c], srcY[r], sw, sh, Gdiplus::UnitPixel, &attr);
    }
}

Gdiplus::SizeF MeasureTextPathSize(Gdiplus::Graphics& g, Gdiplus::Font& font, const wchar_t* text) {
  Gdiplus::SizeF size(0, 0);
  if (!text || !*text) return size;
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
  // Without the trailing-spaces flag, text ending in blanks would measure the same as text without
  // them. The typographic format leaves out the padding GDI+ otherwise adds around a string.
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  Gdiplus::RectF box;
  g.MeasureString(text, -1, &font, Gdiplus::PointF(0, 0), &format, &box);
  box.GetSize(&size);
  return size;
}

// The percentages are transparency, not opacity: 0 copies the source fully and 100 leaves the
// target untouched. Rows are blended one at a time because GdiAlphaBlend takes a single constant
// alpha per call.
void AlphaBlendVerticalFade(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int topPercent,
                            int bottomPercent) {
  if (width <= 0 || height <= 0) return;
  for (int row = 0; row < height; ++row) {
    // Interpolates so the first row gets exactly topPercent and the last bottomPercent. From 0 to
    // 100 over 5 rows, row 2 gets 50 and thus alpha 127. A height of 1 is handled apart to avoid
    // dividing by zero.
    int pct = height > 1 ? topPercent + (bottomPercent - topPercent) * row / (height - 1) : topPercent;
    pct = std::max(0, std::min(100, pct));
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, (BYTE)(255 * (100 - pct) / 100), 0};
    ::GdiAlphaBlend(dest, x, y + row, width, 1, src, srcX, srcY + row, width, 1, bf);
    if (topPercent == bottomPercent) {
      // One blend for the whole band when the alpha does not change.
      if (row == 0 && height > 1)
        ::GdiAlphaBlend(dest, x, y + 1, width, height - 1, src, srcX, srcY + 1, width, height - 1, bf);
      break;
    }
  }
}

// With wrap set, the flags already on the format are left as they were.
void DuiMakeStringFormat(Gdiplus::StringFormat& format, UINT align, UINT valign, BOOL wrap) {
  format.SetAlignment(align == Align_Center  ? Gdiplus::StringAlignmentCenter
                      : align == Align_Right ? Gdiplus::StringAlignmentFar
                                             : Gdiplus::StringAlignmentNear);
  format.SetLineAlignment(valign == VAlign_Middle   ? Gdiplus::StringAlignmentCenter
                          : valign == VAlign_Bottom ? Gdiplus::StringAlignmentFar
                                                    : Gdiplus::StringAlignmentNear);
  format.SetTrimming(Gdiplus::StringTrimmingEllipsisWord);
  if (!wrap) format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
}

// Matching is exact and case-sensitive; null and unknown words fall back to left, as
// DuiParseVAlign falls back to top.
UINT DuiParseAlign(const wchar_t* text) {
  if (text && (wcscmp(text, L"center") == 0 || wcscmp(text, L"centre") == 0)) return Align_Center;
  if (text && wcscmp(text, L"right") == 0) return Align_Right;
  return Align_Left;
}

UINT DuiParseVAlign(const wchar_t* text) {
  if (text && (wcscmp(text, L"middle") == 0 || wcscmp(text, L"center") == 0)) return VAlign_Middle;
  if (text && wcscmp(text, L"bottom") == 0) return VAlign_Bottom;
  return VAlign_Top;
}

namespace {
struct FontKey {
  CString face;
  int size;
  int style;
  // Keys count as equal when size, style and face all match, so each combination gets its own
  // cache entry.
  bool operator<(const FontKey& o) const {
    if (size != o.size) return size < o.size;
    if (style != o.style) return style < o.style;
    return face < o.face;
  }
};
std::map<FontKey, HFONT>& GdiFontCache() {
  static std::map<FontKey, HFONT> cache;
  return cache;
}
std::map<FontKey, Gdiplus::Font*>& FontCache() {
  static std::map<FontKey, Gdiplus::Font*> cache;
  return cache;
}
CRITICAL_SECTION* FontLock() {
  static CRITICAL_SECTION cs;
  // The static initialiser runs InitializeCriticalSection once, on the first call, before the
  // lock's address is handed out. One lock guards both font caches.
  static bool init = (InitializeCriticalSection(&cs), true);
  (void)init;
  return &cs;
}
}  // namespace

// The cache owns the returned font: callers must not delete it, nor use it after
// DuiClearFontCache.
Gdiplus::Font* DuiGetCachedFont(const wchar_t* face, int size, int style) {
  if (size <= 0) size = 12;
  FontKey key{face ? face : L"", size, style};
  EnterCriticalSection(FontLock());
  auto it = FontCache().find(key);
  Gdiplus::Font* font = it != FontCache().end() ? it->second : nullptr;
  if (!font) {
    Gdiplus::FontFamily family(key.face.IsEmpty() ? L"Segoe UI" : (const wchar_t*)key.face);
    if (family.GetLastStatus() == Gdiplus::Ok)
      font = new Gdiplus::Font(&family, (Gdiplus::REAL)size, style, Gdiplus::UnitPixel);
    if (!font || font->GetLastStatus() != Gdiplus::Ok) {
      delete font;
      font = new Gdiplus::Font(Gdiplus::FontFamily::GenericSansSerif(), (Gdiplus::REAL)size, style, Gdiplus::UnitPixel);
    }
    // A fallback font is stored under the requested face, so an unavailable face isn't looked up
    // again on each call.
    FontCache()[key] = font;
  }
  LeaveCriticalSection(FontLock());
  return font;
}

// Invalidates each font pointer and handle handed out earlier, so nothing may still be drawing
// with one.
void DuiClearFontCache() {
  EnterCriticalSection(FontLock());
  for (auto& f : FontCache()) delete f.second;
  FontCache().clear();
  for (auto& f : GdiFontCache()) DeleteObject(f.second);
  GdiFontCache().clear();
  LeaveCriticalSection(FontLock());
}

HFONT DuiGetCachedGdiFont(const wchar_t* face, int size, int style) {
  if (size <= 0) size = 12;
  FontKey key{face ? face : L"", size, style};
  EnterCriticalSection(FontLock());
  // Indexing inserts a null handle for a new key. If creation fails the null stays, and the next
  // request tries again.
  HFONT& font = GdiFontCache()[key];
  if (!font) {
    LOGFONTW lf = {};
    // A negative height asks for the character height without internal leading, which matches the
    // pixel em size used by the GDI+ fonts.
    lf.lfHeight = -size;
    lf.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & 2) ? TRUE : FALSE;
    lf.lfUnderline = (style & 4) ? TRUE : FALSE;
    lf.lfStrikeOut = (style & 8) ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynW(lf.lfFaceName, key.face.IsEmpty() ? L"Segoe UI" : (const wchar_t*)key.face, LF_FACESIZE);
    font = CreateFontIndirectW(&lf);
  }
  // The reference points into the shared map, so the handle is copied before the lock is released.
  HFONT result = font;
  LeaveCriticalSection(FontLock());
  return result;
}

// The alpha byte of the colour is ignored, and text is drawn over the existing background.
// Ampersands show as they are because of DT_NOPREFIX.
void DuiDrawTextGdi(HDC hDC, const wchar_t* text, const CRect& rc, const wchar_t* face, int size, int style,
                    Gdiplus::ARGB color, UINT align, UINT valign, BOOL wrap) {
  if (!text || !*text) return;
  HGDIOBJ old = SelectObject(hDC, DuiGetCachedGdiFont(face, size, style));
  int oldMode = SetBkMode(hDC, TRANSPARENT);
  COLORREF oldColor = SetTextColor(hDC, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
  UINT flags = DT_NOPREFIX | (align == Align_Center ? DT_CENTER : align == Align_Right ? DT_RIGHT : DT_LEFT);
  RECT box = rc;
  if (wrap) {
    flags |= DT_WORDBREAK | DT_END_ELLIPSIS;
    if (valign != VAlign_Top) {
      // DrawText centres only single lines: measure the wrapped block first.
      RECT measure = rc;
      int h = DrawTextW(hDC, text, -1, &measure, flags | DT_CALCRECT);
      int free = rc.Height() - h;
      // For a block 40 high in a box of 100, free is 60: middle moves the top down 30, bottom 60.
      // Text taller than the box starts at its top.
      if (free > 0) box.top += valign == VAlign_Middle ? free / 2 : free;
    }
  } else {
    flags |= DT_SINGLELINE | DT_END_ELLIPSIS |
             (valign == VAlign_Middle   ? DT_VCENTER
              : valign == VAlign_Bottom ? DT_BOTTOM
                                        : DT_TOP);
  }
  DrawTextW(hDC, text, -1, &box, flags);
  SetTextColor(hDC, oldColor);
  SetBkMode(hDC, oldMode);
  // The cached font must leave the DC, since GDI can't delete a font that is still selected when
  // the cache is cleared.
  SelectObject(hDC, old);
}

// Alpha 0 draws nothing, 255 takes the quick GDI path, and values between are blended through
// GDI+.
void DuiFillRect(HDC hDC, const CRect& rc, Gdiplus::ARGB color) {
  BYTE alpha = (BYTE)(color >> 24);
  if (!alpha || rc.IsRectEmpty()) return;
  if (alpha == 0xFF) {
    // SetDCBrushColor avoids creating a brush per fill.
    HGDIOBJ old = SelectObject(hDC, GetStockObject(DC_BRUSH));
    COLORREF oldColor = SetDCBrushColor(hDC, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
    PatBlt(hDC, rc.left, rc.top, rc.Width(), rc.Height(), PATCOPY);
    SetDCBrushColor(hDC, oldColor);
    SelectObject(hDC, old);
    return;
  }
  Gdiplus::Graphics g(hDC);
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  g.FillRectangle(&brush, rc.left, rc.top, rc.Width(), rc.Height());
}

void DuiFrameRect(HDC hDC, const CRect& rc, Gdiplus::ARGB color, int width) {
  if (!(color >> 24) || width <= 0 || rc.IsRectEmpty()) return;
  width = std::min(width, (int)std::min(rc.Width(), rc.Height()) / 2 + 1);
  DuiFillRect(hDC, CRect(rc.left, rc.top, rc.right, rc.top + width), color);
  DuiFillRect(hDC, CRect(rc.left, rc.bottom - width, rc.right, rc.bottom), color);
  // The side strips run between the top and bottom ones, so corners aren't painted twice; a
  // 2-pixel frame on a height of 50 has sides from 2 to 48.
  DuiFillRect(hDC, CRect(rc.left, rc.top + width, rc.left + width, rc.bottom - width), color);
  DuiFillRect(hDC, CRect(rc.right - width, rc.top + width, rc.right, rc.bottom - width), color);
}

// Frees whatever the arguments hold first, so they must be null or valid on entry. On FALSE one of
// the handles may still exist, and DuiFreeMemoryDC releases it.
BOOL DuiMakeMemoryDC(HDC reference, int width, int height, HDC& dc, HBITMAP& bitmap, HGDIOBJ& oldBitmap) {
  DuiFreeMemoryDC(dc, bitmap, oldBitmap);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = std::max(1, width);
  // A negative height makes the bitmap top-down, with row 0 at the top. Sizes below 1 are raised
  // to 1.
  bi.bmiHeader.biHeight = -std::max(1, height);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = reference ? nullptr : ::GetDC(nullptr);
  bitmap = CreateDIBSection(reference ? reference : screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  dc = CreateCompatibleDC(reference ? reference : screen);
  if (screen) ::ReleaseDC(nullptr, screen);
  oldBitmap = (dc && bitmap) ? SelectObject(dc, bitmap) : nullptr;
  return dc && bitmap;
}

// Loading runs once, on the first call. The module is never released, which keeps the stored
// addresses valid; an export that isn't found is stored as null.
const DuiCommonControls& DuiGetCommonControls() {
  static const DuiCommonControls loaded = [] {
    DuiCommonControls c;
    HMODULE module = ::LoadLibraryW(L"comctl32.dll");
    if (!module) return c;
    using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto address = [module](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(module, name)); };
    if (auto init = reinterpret_cast<Init>(address("InitCommonControlsEx"))) {
      INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
      init(&icc);
    }
    c.SetWindowSubclass = reinterpret_cast<decltype(c.SetWindowSubclass)>(address("SetWindowSubclass"));
    c.RemoveWindowSubclass = reinterpret_cast<decltype(c.RemoveWindowSubclass)>(address("RemoveWindowSubclass"));
    c.DefSubclassProc = reinterpret_cast<decltype(c.DefSubclassProc)>(address("DefSubclassProc"));
    return c;
  }();
  return loaded;
}

void DuiFreeMemoryDC(HDC& dc, HBITMAP& bitmap, HGDIOBJ oldBitmap) {
  if (dc) {
    // The original bitmap goes back in first, because a bitmap still selected into a DC can't be
    // deleted. Handles are nulled afterwards, so a second call does nothing.
    if (oldBitmap) SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    dc = nullptr;
  }
  if (bitmap) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
}
