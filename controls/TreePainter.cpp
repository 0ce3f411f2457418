// TreePainter: the tree-list's drawing primitives (see TreePainter.h). UI thread only.
#include "controls/TreePainter.h"

#include <algorithm>
#include <cstring>

#include "platform/toolkit/DuiDefs.h"
#include "platform/toolkit/DuiUtil.h"

void TreePainter::FillRect(const CRect& rc, Gdiplus::ARGB color) {
  if (rc.IsRectEmpty() || !(color >> 24)) return;
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  m_g.FillRectangle(&brush, (INT)rc.left, (INT)rc.top, rc.Width(), rc.Height());
}

void TreePainter::DrawFrame(Gdiplus::Image* image, int frameCount, int frame, int x, int y) {
  if (!image) return;
  if (frameCount < 1) frameCount = 1;
  int w = (int)image->GetWidth() / frameCount;
  int h = (int)image->GetHeight();
  if (w <= 0 || h <= 0) return;
  if (frame < 0 || frame >= frameCount) frame = 0;
  m_g.DrawImage(image, Gdiplus::Rect(x, y, w, h), frame * w, 0, w, h, Gdiplus::UnitPixel);
}

void TreePainter::DrawScaled(Gdiplus::Image* image, const CRect& dest) {
  if (!image || dest.IsRectEmpty()) return;
  DrawImageFrame(m_g, image, Gdiplus::Rect(dest.left, dest.top, dest.Width(), dest.Height()), 0, 1);
}

void TreePainter::DrawPart(Gdiplus::Image* image, const CRect& source, const CRect& dest) {
  if (!image || source.IsRectEmpty() || dest.IsRectEmpty()) return;
  Gdiplus::ImageAttributes attributes;
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no faded edges when stretched
  m_g.DrawImage(image, Gdiplus::Rect(dest.left, dest.top, dest.Width(), dest.Height()), source.left, source.top,
                source.Width(), source.Height(), Gdiplus::UnitPixel, &attributes);
}

void TreePainter::DrawText(const CString& text, const CRect& box, const Font& font, Gdiplus::ARGB color, UINT align,
                           UINT valign, BOOL wrap) {
  if (text.IsEmpty() || box.IsRectEmpty() || !(color >> 24)) return;
  if ((color >> 24) >= 0x80) {
    m_g.Flush(Gdiplus::FlushIntentionSync);
    DuiDrawTextGdi(m_dc, text, box, font.face, font.size, font.style, color | 0xFF000000, align, valign, wrap);
    return;
  }
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, align, valign, wrap);
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  Gdiplus::RectF layout((Gdiplus::REAL)box.left, (Gdiplus::REAL)box.top, (Gdiplus::REAL)box.Width(),
                        (Gdiplus::REAL)box.Height());
  m_g.DrawString(text, -1, DuiGetCachedFont(font.face, font.size, font.style), layout, &format, &brush);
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
  if (!d || !src || width > dw || height > dh || bandTop < 0 || bandTop + bandHeight > height) {
    PatBlt(dest, 0, 0, width, height, WHITENESS);
    AlphaBlendVerticalFade(dest, 0, bandTop, width, bandHeight, src, srcX, srcY, transparency, transparency);
    return;
  }
  BitBlt(dest, 0, bandTop, width, bandHeight, src, srcX, srcY, SRCCOPY);
  GdiFlush();
  const unsigned alpha = 255 * (100 - transparency) / 100;
  BYTE mix[256];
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
      out[3] = 0xFF;
    }
  }
}
