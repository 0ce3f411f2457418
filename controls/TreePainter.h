// TreePainter: the tree-list's drawing primitives on its memory bitmap: translucent fills and
// images through GDI+, texts through GDI when their colour is (nearly) opaque, which is several
// times faster than GDI+ strings here, and text widths in the same fonts.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/framework/Afx.h"
#include "platform/toolkit/GdiPlus.h"

class TreePainter {
 public:
  struct Font {
    CString face;   // resolved face
    int size = 12;  // pixels
    int style = 0;  // Gdiplus::FontStyle bits
  };

  // Text widths by font and text, kept by the tree between drawings: the texts of rows rarely
  // change, and measuring through the system costs as much as drawing.
  class WidthCache {
   public:
    int Find(const std::wstring& key) const;  // -1 when unknown
    void Store(const std::wstring& key, int width);

   private:
    std::unordered_map<std::wstring, int> m_widths;
  };

  // dc: the memory bitmap's device context; g: a GDI+ graphics made on it; widths may be null.
  TreePainter(HDC dc, Gdiplus::Graphics& g, WidthCache* widths = nullptr) : m_dc(dc), m_g(g), m_widths(widths) {}

  // The background of a memory bitmap of width x height: white, and in the band from bandTop,
  // bandHeight high, the source area (srcX, srcY) shown at (100 - transparency) % over the white.
  static void FillBackground(HDC dest, int width, int height, int bandTop, int bandHeight, HDC src, int srcX, int srcY,
                             int transparency);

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
  WidthCache* m_widths;
};
