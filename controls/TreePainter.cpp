// TreePainter: the tree-list's drawing primitives (see TreePainter.h). UI thread only.
#include "controls/TreePainter.h"

#include <algorithm>
#include <cstring>

#include "platform/toolkit/DuiDefs.h"
#include "platform/toolkit/DuiUtil.h"

namespace {

// The device context the bitmaps are selected into while they are blended; made once.
HDC BlendSource() {
  // Passing null makes the context compatible with the screen. Every blend shares it, so each one
  // must put the previous bitmap back before returning.
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

// Stretches the area `from` of the image over `to`, weighted by each pixel's own alpha. An image
// whose Make failed has no handle and draws nothing, so callers need not check.
void Blend(HDC dest, const CRect& to, const TreeBitmap& image, const CRect& from) {
  if (!image.Handle() || to.IsRectEmpty() || from.IsRectEmpty()) return;
  HDC source = BlendSource();
  HGDIOBJ old = SelectObject(source, image.Handle());
  // The constant alpha of 255 leaves the weighting to the pixels alone. AC_SRC_ALPHA expects
  // colours already multiplied by their alpha, which is why TreeBitmap stores them that way.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dest, to.left, to.top, to.Width(), to.Height(), source, from.left, from.top, from.Width(),
                from.Height(), blend);
  // A bitmap still selected into a context cannot be deleted, so leaving it here would make the
  // TreeBitmap destructor's DeleteObject fail.
  SelectObject(source, old);
}

// The caller owns the returned bitmap. At 32 bits per pixel a row takes exactly width * 4 bytes
// with no padding, which the copy loop in Make relies on.
HBITMAP MakeDib(int width, int height, void** bits) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

TreeBitmap::~TreeBitmap() {
  if (m_bitmap) DeleteObject(m_bitmap);
}

// The old copy is released first, so after a failure the object is empty, with a null handle and
// zero size, rather than showing the previous image.
BOOL TreeBitmap::Make(Gdiplus::Bitmap* image, int width, int height) {
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = nullptr;
  m_width = m_height = 0;
  if (!image) return FALSE;
  std::unique_ptr<Gdiplus::Bitmap> scaled;
  Gdiplus::Bitmap* source = image;
  // Scaling needs both sizes positive and at least one different from the image's own; otherwise
  // the pixels are copied as they are.
  if (width > 0 && height > 0 && (width != (int)image->GetWidth() || height != (int)image->GetHeight())) {
    scaled.reset(new Gdiplus::Bitmap(width, height, PixelFormat32bppPARGB));
    Gdiplus::Graphics g(scaled.get());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no faded edges
    g.DrawImage(image, Gdiplus::Rect(0, 0, width, height), 0, 0, (INT)image->GetWidth(), (INT)image->GetHeight(),
                Gdiplus::UnitPixel, &attributes);
    source = scaled.get();
  }
  int w = (int)source->GetWidth(), h = (int)source->GetHeight();
  if (w <= 0 || h <= 0) return FALSE;
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData data;
  // LockBits converts to premultiplied form whatever the image's own format. The rows are then
  // copied one by one, because data.Stride may differ from w * 4 and can be negative for a
  // bottom-up image.
  if (source->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok) return FALSE;
  void* bits = nullptr;
  m_bitmap = MakeDib(w, h, &bits);
  if (m_bitmap && bits)
    for (int y = 0; y < h; y++)
      memcpy(static_cast<BYTE*>(bits) + (size_t)y * w * 4,
             static_cast<const BYTE*>(data.Scan0) + (ptrdiff_t)y * data.Stride, (size_t)w * 4);
  // Unlocked before the bitmap is checked, so the lock is also released when MakeDib fails.
  source->UnlockBits(&data);
  if (!m_bitmap) return FALSE;
  m_width = w;
  m_height = h;
  return TRUE;
}

BOOL TreeBitmap::MakeColor(Gdiplus::ARGB color) {
  if (m_bitmap) DeleteObject(m_bitmap);
  void* bits = nullptr;
  m_bitmap = MakeDib(1, 1, &bits);
  if (!m_bitmap || !bits) return FALSE;
  // Each channel is scaled by the alpha: 0x80FF0000 has a = 128, so r = 255 * 128 / 255 = 128 and
  // the stored pixel is 0x80800000.
  unsigned a = color >> 24;
  unsigned r = ((color >> 16) & 0xFF) * a / 255, g = ((color >> 8) & 0xFF) * a / 255, b = (color & 0xFF) * a / 255;
  *static_cast<DWORD*>(bits) = (a << 24) | (r << 16) | (g << 8) | b;
  m_width = m_height = 1;
  return TRUE;
}

TreePainter::~TreePainter() = default;

// Created on first use, so a drawing done wholly through GDI never pays for it, and SyncGdi has
// nothing to flush until then.
Gdiplus::Graphics& TreePainter::Graphics() {
  if (!m_graphics) {
    m_graphics.reset(new Gdiplus::Graphics(m_dc));
    m_graphics->SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  }
  return *m_graphics;
}

void TreePainter::FillRect(const CRect& rc, Gdiplus::ARGB color) {
  if (rc.IsRectEmpty() || !(color >> 24)) return;
  SyncGdi();
  if ((color >> 24) == 0xFF) {
    DuiFillRect(m_dc, rc, color);
    return;
  }
  // One blended pixel per colour, stretched over the rectangle.
  static std::unordered_map<Gdiplus::ARGB, std::unique_ptr<TreeBitmap>> pixels;
  // The map is shared by all painters and keeps one pixel per colour, so a repeated colour costs
  // no new bitmap.
  std::unique_ptr<TreeBitmap>& pixel = pixels[color];
  if (!pixel) {
    pixel.reset(new TreeBitmap);
    pixel->MakeColor(color);
  }
  Blend(m_dc, rc, *pixel, CRect(0, 0, 1, 1));
}

void TreePainter::DrawFrame(const TreeBitmap& image, int frameCount, int frame, int x, int y) {
  SyncGdi();
  if (frameCount < 1) frameCount = 1;
  // A strip 64 wide with 4 frames gives w = 16, and frame 2 is read from x = 32 to 48. A frame
  // number out of range shows frame 0.
  int w = image.Width() / frameCount;
  if (frame < 0 || frame >= frameCount) frame = 0;
  Blend(m_dc, CRect(x, y, x + w, y + image.Height()), image, CRect(frame * w, 0, frame * w + w, image.Height()));
}

void TreePainter::DrawPart(const TreeBitmap& image, const CRect& source, const CRect& dest) {
  SyncGdi();
  Blend(m_dc, dest, image, source);
}

void TreePainter::DrawFrame(Gdiplus::Image* image, int frameCount, int frame, int x, int y) {
  if (!image) return;
  if (frameCount < 1) frameCount = 1;
  int w = (int)image->GetWidth() / frameCount;
  int h = (int)image->GetHeight();
  // The width is 0 when the strip has fewer pixel columns than frames.
  if (w <= 0 || h <= 0) return;
  if (frame < 0 || frame >= frameCount) frame = 0;
  Graphics().DrawImage(image, Gdiplus::Rect(x, y, w, h), frame * w, 0, w, h, Gdiplus::UnitPixel);
}

void TreePainter::DrawScaled(Gdiplus::Image* image, const CRect& dest) {
  if (!image || dest.IsRectEmpty()) return;
  DrawImageFrame(Graphics(), image, Gdiplus::Rect(dest.left, dest.top, dest.Width(), dest.Height()), 0, 1);
}

void TreePainter::DrawPart(Gdiplus::Image* image, const CRect& source, const CRect& dest) {
  if (!image || source.IsRectEmpty() || dest.IsRectEmpty()) return;
  Gdiplus::ImageAttributes attributes;
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no faded edges when stretched
  Graphics().DrawImage(image, Gdiplus::Rect(dest.left, dest.top, dest.Width(), dest.Height()), source.left, source.top,
                       source.Width(), source.Height(), Gdiplus::UnitPixel, &attributes);
}

void TreePainter::DrawText(const CString& text, const CRect& box, const Font& font, Gdiplus::ARGB color, UINT align,
                           UINT valign, BOOL wrap) {
  if (text.IsEmpty() || box.IsRectEmpty() || !(color >> 24)) return;
  // GDI text has no alpha, so from 0x80 up the colour is drawn fully opaque: 0xC0333333 becomes
  // 0xFF333333. Fainter colours go to GDI+, which blends them.
  if ((color >> 24) >= 0x80) {
    SyncGdi();
    DuiDrawTextGdi(m_dc, text, box, font.face, font.size, font.style, color | 0xFF000000, align, valign, wrap);
    return;
  }
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, align, valign, wrap);
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  Gdiplus::RectF layout((Gdiplus::REAL)box.left, (Gdiplus::REAL)box.top, (Gdiplus::REAL)box.Width(),
                        (Gdiplus::REAL)box.Height());
  Graphics().DrawString(text, -1, DuiGetCachedFont(font.face, font.size, font.style), layout, &format, &brush);
}

int TreePainter::WidthCache::Find(const std::wstring& key) const {
  auto it = m_widths.find(key);
  return it == m_widths.end() ? -1 : it->second;
}

void TreePainter::WidthCache::Store(const std::wstring& key, int width) {
  if (m_widths.size() > 50000) m_widths.clear();  // a bound for lists refilled for a long time
  m_widths[key] = width;
}

int TreePainter::MeasureWidth(const CString& text, const Font& font) {
  if (text.IsEmpty()) return 0;
  std::wstring key;
  if (m_widths) {
    key.reserve(font.face.GetLength() + text.GetLength() + 8);
    key.append(font.face.GetString()).append(1, L'\x1');
    // The style bits lie below 16, so size and style share one number without clashing: size 12
    // with style 1 gives 193. The \x1 marks keep face, number and text apart.
    key.append(std::to_wstring(font.size * 16 + font.style)).append(1, L'\x1').append(text.GetString());
    int known = m_widths->Find(key);
    if (known >= 0) return known;
  }
  HGDIOBJ old = SelectObject(m_dc, DuiGetCachedGdiFont(font.face, font.size, font.style));
  SIZE size = {};
  GetTextExtentPoint32W(m_dc, text, text.GetLength(), &size);
  SelectObject(m_dc, old);
  if (m_widths) m_widths->Store(key, size.cx);
  return size.cx;
}

namespace {

// The pixels of a 32-bit DIB section selected into dc; null for other bitmaps.
BYTE* DibBits(HDC dc, int& width, int& height, int& stride) {
  DIBSECTION dib = {};
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  // GetObject fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it returns a
  // smaller size.
  if (!bitmap || GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib)) return nullptr;
  if (dib.dsBm.bmBitsPixel != 32 || !dib.dsBm.bmBits) return nullptr;
  width = dib.dsBm.bmWidth;
  height = dib.dsBm.bmHeight;
  stride = dib.dsBm.bmWidthBytes;
  return static_cast<BYTE*>(dib.dsBm.bmBits);
}

}  // namespace

// dest is a memory bitmap of DuiMakeMemoryDC, top-down: the band is copied in and mixed with
// white on its bits, which is several times faster here than the system's alpha blend.
void TreePainter::FillBackground(HDC dest, int width, int height, int bandTop, int bandHeight, HDC src, int srcX,
                                 int srcY, int transparency) {
  transparency = std::max(0, std::min(100, transparency));
  int dw = 0, dh = 0, ds = 0;
  BYTE* d = DibBits(dest, dw, dh, ds);
  // The fast path writes straight to memory, so the area and band must lie inside the bitmap.
  // Otherwise GDI does the work, with equal transparency at both ends for an even band.
  if (!d || !src || width > dw || height > dh || bandTop < 0 || bandTop + bandHeight > height) {
    PatBlt(dest, 0, 0, width, height, WHITENESS);
    AlphaBlendVerticalFade(dest, 0, bandTop, width, bandHeight, src, srcX, srcY, transparency, transparency);
    return;
  }
  BitBlt(dest, 0, bandTop, width, bandHeight, src, srcX, srcY, SRCCOPY);
  // GDI may batch its calls; without the flush the loop could read the bits before the copy has
  // reached them.
  GdiFlush();
  const unsigned alpha = 255 * (100 - transparency) / 100;
  BYTE mix[256];
  // A table holds the mix for each channel value, and the 127 rounds to nearest. With transparency
  // 40, alpha is 153: 0 becomes 102, 100 becomes 162 and 255 stays 255.
  for (unsigned v = 0; v < 256; v++) mix[v] = (BYTE)((v * alpha + (255 - alpha) * 255 + 127) / 255);
  for (int y = 0; y < height; y++) {
    BYTE* out = d + (size_t)y * ds;
    if (y < bandTop || y >= bandTop + bandHeight) {
      memset(out, 0xFF, (size_t)width * 4);
      continue;
    }
    for (int x = 0; x < width; x++, out += 4) {
      out[0] = mix[out[0]];
      out[1] = mix[out[1]];
      out[2] = mix[out[2]];
      // The copied alpha byte is replaced, so band pixels are opaque like the white rows.
      out[3] = 0xFF;
    }
  }
}
