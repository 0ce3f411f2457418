// Draws a laid-out page with GDI+: backgrounds, borders with rounded corners, images, text,
// list markers, clipping of overflow:hidden boxes, and the scroll indicator.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace Gdiplus {
class Graphics;
class Image;
class StringFormat;
}  // namespace Gdiplus

namespace wke {

class FontCache;
struct LayoutBox;
struct LineBox;
struct ComputedStyle;

using ImageLookup = std::function<Gdiplus::Image*(const std::wstring& url)>;

class Painter {
 public:
  Painter(Gdiplus::Graphics& g, FontCache& fonts, ImageLookup images)
      : m_g(g), m_fonts(fonts), m_images(std::move(images)) {}
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  // Draws root scrolled by scrollY into the rectangle (x, y, width, height) of the target.
  void PaintPage(LayoutBox* root, float scrollY, int x, int y, int width, int height);

 private:
  void PaintBox(LayoutBox* b);
  void PaintBackground(LayoutBox* b);
  void PaintInlineBoxes(LayoutBox* block, const LineBox& line);
  void PaintText(const ComputedStyle& st, const std::wstring& text, float x, float y, float w, float h);

  Gdiplus::Graphics& m_g;
  FontCache& m_fonts;
  ImageLookup m_images;
  Gdiplus::StringFormat* m_format = nullptr;  // made on the first text drawn
};

}  // namespace wke
