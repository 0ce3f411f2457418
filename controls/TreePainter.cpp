// TreePainter: the tree-list's drawing primitives (see TreePainter.h). UI thread only.
#include "controls/TreePainter.h"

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

int TreePainter::MeasureWidth(const CString& text, const Font& font) {
  if (text.IsEmpty()) return 0;
  HGDIOBJ old = SelectObject(m_dc, DuiGetCachedGdiFont(font.face, font.size, font.style));
  SIZE size = {};
  GetTextExtentPoint32W(m_dc, text, text.GetLength(), &size);
  SelectObject(m_dc, old);
  return size.cx;
}
