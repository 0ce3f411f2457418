// GDI fonts of the web view, made once per family, size, weight and slant, with their metrics.
// Text is measured with GDI so that line breaking and drawing agree on the widths.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace Gdiplus {
class Font;
}

namespace wke {

struct ComputedStyle;

struct FontInfo {
  HFONT font = nullptr;
  std::wstring face;
  int pixelSize = 16;
  int weight = 400;
  bool italic = false;
  float ascent = 0, descent = 0, normalLineHeight = 0;
  Gdiplus::Font* drawing = nullptr;  // made on first draw, owned by the cache
};

class FontCache {
 public:
  // Fonts of one page at most; past them a request gets the nearest one made. Family lists and
  // face names remembered at most.
  static constexpr size_t kMaxFonts = 64;
  static constexpr size_t kMaxRemembered = 256;

  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font for the style; the reference stays valid as long as the cache.
  const FontInfo& Get(const ComputedStyle& style);
  float Width(const FontInfo& f, const wchar_t* text, int len);
  // Cumulative advance after each character of text (out[i] = width of text[0..i]).
  void Advances(const FontInfo& f, const std::wstring& text, std::vector<int>& out);
  // The GDI+ font for drawing f (GDI+ must be running).
  Gdiplus::Font* GdiplusFont(const FontInfo& f);

 private:
  std::wstring PickFace(const std::wstring& familyList);
  bool FaceInstalled(const std::wstring& face);
  HDC m_dc = nullptr;
  std::map<std::tuple<std::wstring, int, int, bool>, FontInfo> m_fonts;
  std::map<std::wstring, bool> m_installed;
  std::map<std::wstring, std::wstring> m_picked;
};

}  // namespace wke
