// TreePainter: the tree-list's drawing primitives on its memory bitmap. The images the tree
// draws in every row (icons, check boxes, toggles, separators) and its progress fill go through
// the system's alpha blend from premultiplied copies (TreeBitmap), texts through GDI when their
// colour is (nearly) opaque; both are several times faster here than GDI+, which draws the rest.
// UI thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/framework/Afx.h"
#include "platform/toolkit/GdiPlus.h"

// A premultiplied 32-bit copy of an image (a DIB section), for the system's alpha blend.
class TreeBitmap {
 public:
  TreeBitmap() = default;
  ~TreeBitmap();
  TreeBitmap(const TreeBitmap&) = delete;
  TreeBitmap& operator=(const TreeBitmap&) = delete;
  // A copy of image, scaled to width x height when both are given; FALSE when none is made.
  BOOL Make(Gdiplus::Bitmap* image, int width = 0, int height = 0);
  // One pixel of the colour, for fills.
  BOOL MakeColor(Gdiplus::ARGB color);
  HBITMAP Handle() const { return m_bitmap; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  HBITMAP m_bitmap = nullptr;
  int m_width = 0;
  int m_height = 0;
};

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

  // dc: the memory bitmap's device context; widths may be null. A GDI+ graphics on dc is made
  // when something needs it.
  explicit TreePainter(HDC dc, WidthCache* widths = nullptr) : m_dc(dc), m_widths(widths) {}
  ~TreePainter();
  TreePainter(const TreePainter&) = delete;
  TreePainter& operator=(const TreePainter&) = delete;

  // The background of a memory bitmap of width x height: white, and in the band from bandTop,
  // bandHeight high, the source area (srcX, srcY) shown at (100 - transparency) % over the white.
  static void FillBackground(HDC dest, int width, int height, int bandTop, int bandHeight, HDC src, int srcX, int srcY,
                             int transparency);

  void FillRect(const CRect& rc, Gdiplus::ARGB color);
  // Frame `frame` of a strip of frameCount equal frames, at its own size, top left at (x, y).
  void DrawFrame(Gdiplus::Image* image, int frameCount, int frame, int x, int y);
  void DrawFrame(const TreeBitmap& image, int frameCount, int frame, int x, int y);
  // The source area of the bitmap stretched into dest.
  void DrawPart(const TreeBitmap& image, const CRect& source, const CRect& dest);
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
  Gdiplus::Graphics& Graphics();
  // What GDI+ drew is in the bitmap before GDI draws over it.
  void SyncGdi() {
    if (m_graphics) m_graphics->Flush(Gdiplus::FlushIntentionSync);
  }

  HDC m_dc;
  WidthCache* m_widths;
  std::unique_ptr<Gdiplus::Graphics> m_graphics;
};
