// TreePainter: the tree-list's drawing primitives on its memory bitmap: translucent fills and
// images through GDI+, texts through GDI when their colour is (nearly) opaque, which is several
// times faster than GDI+ strings here, and text widths in the same fonts.
#pragma once

#include "platform/framework/Afx.h"
#include "platform/toolkit/GdiPlus.h"

class TreePainter {
 public:
  struct Font {
    CString face;   // resolved face
    int size = 12;  // pixels
    int style = 0;  // Gdiplus::FontStyle bits
  };

  // dc: the memory bitmap's device context; g: a GDI+ graphics made on it.
  TreePainter(HDC dc, Gdiplus::Graphics& g) : m_dc(dc), m_g(g) {}

  void FillRect(const CRect& rc, Gdiplus::ARGB color);
  // Frame `frame` of a strip of frameCount equal frames, at its own size, top left at (x, y).
  void DrawFrame(Gdiplus::Image* image, int frameCount, int frame, int x, int y);
  // The whole image scaled into dest.
  void DrawScaled(Gdiplus::Image* image, const CRect& dest);
  // The source area of the image stretched into dest.
  void DrawPart(Gdiplus::Image* image, const CRect& source, const CRect& dest);
  // One text in box with the alignment of "align"/"valign", cut with an ellipsis.
  void DrawText(const CString& text, const CRect& box, const Font& font, Gdiplus::ARGB color, UINT align, UINT valign,
                BOOL wrap);
  // The width of the text on one line in the font, in pixels.
  int MeasureWidth(const CString& text, const Font& font);

 private:
  HDC m_dc;
  Gdiplus::Graphics& m_g;
};
