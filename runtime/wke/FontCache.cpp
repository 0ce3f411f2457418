// Font creation, family fallback and text measurement for the web view.
#include "runtime/wke/FontCache.h"

#include <cmath>
#include <cstdlib>

#include "runtime/wke/Gdip.h"
#include "runtime/wke/Style.h"
#include "runtime/wke/Text.h"

namespace wke {

// The memory DC serves only for measuring. Whichever method ran last leaves its font selected in
// it, so a method that measures must select its own font first.
FontCache::FontCache() { m_dc = CreateCompatibleDC(nullptr); }

FontCache::~FontCache() {
  for (auto& f : m_fonts) {
    delete f.second.drawing;
    DeleteObject(f.second.font);
  }
  if (m_dc) DeleteDC(m_dc);
}

static int CALLBACK OnFontFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Asks GDI first, then the registry's substitution list, and remembers either answer. Once the map
// is full, further names are still answered, just looked up each time.
bool FontCache::FaceInstalled(const std::wstring& face) {
  auto it = m_installed.find(face);
  if (it != m_installed.end()) return it->second;
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  bool found = false;
  // An empty face name would match every family; PickFace filters those out before asking.
  EnumFontFamiliesExW(m_dc, &lf, OnFontFamily, reinterpret_cast<LPARAM>(&found), 0);
  // Substituted names (the CJK faces the system maps) count as installed too.
  if (!found) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
      found = RegQueryValueExW(key, face.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  }
  if (m_installed.size() < kMaxRemembered) m_installed[face] = found;
  return found;
}

// Walks the comma-separated list and takes the first installed family. For "Foo", serif without
// Foo installed, the second round maps serif to SimSun and checks that.
std::wstring FontCache::PickFace(const std::wstring& familyList) {
  auto it = m_picked.find(familyList);
  if (it != m_picked.end()) return it->second;
  std::wstring chosen;
  size_t i = 0;
  // The <= gives the last entry its turn; after it j is the list's size, so i becomes size + 1 and
  // the loop ends.
  while (i <= familyList.size() && chosen.empty()) {
    size_t j = familyList.find(L',', i);
    if (j == std::wstring::npos) j = familyList.size();
    std::wstring f = Trim(familyList.substr(i, j - i));
    if (f.size() >= 2 && (f[0] == L'"' || f[0] == L'\'')) f = f.substr(1, f.size() - 2);
    std::wstring lf = ToLower(f);
    if (lf == L"sans-serif" || lf == L"system-ui" || lf == L"-apple-system")
      f = L"Microsoft YaHei";
    else if (lf == L"serif")
      f = L"SimSun";
    else if (lf == L"monospace")
      f = L"Courier New";
    if (!f.empty() && FaceInstalled(f)) chosen = f;
    i = j + 1;
  }
  // The last resort is not checked for being installed; GDI's font mapper substitutes a missing
  // face.
  if (chosen.empty()) chosen = L"Microsoft YaHei";
  if (m_picked.size() < kMaxRemembered) m_picked[familyList] = chosen;
  return chosen;
}

// Sizes round to whole pixels, at least 1, and weights fold into two classes at 600, so 15.6px and
// 16.2px at weight 500 share one font.
const FontInfo& FontCache::Get(const ComputedStyle& st) {
  std::wstring face = PickFace(st.fontFamily);
  int px = std::max(1, (int)std::lround(st.fontSize));
  int weight = st.fontWeight >= 600 ? FW_BOLD : FW_NORMAL;
  auto key = std::make_tuple(face, px, weight, st.italic);
  auto it = m_fonts.find(key);
  if (it != m_fonts.end()) return it->second;
  if (m_fonts.size() >= kMaxFonts) {
    // A page that asks for ever more sizes (a script can) gets the nearest font it already has,
    // not one GDI object more each time: GDI's objects are shared by the whole process.
    const FontInfo* nearest = nullptr;
    for (auto& entry : m_fonts) {
      const FontInfo& f = entry.second;
      // Face outranks weight, weight outranks slant, and slant outranks any realistic size gap:
      // the right face 10px off scores 10, another face at the exact size 16777216.
      auto rank = [&](const FontInfo& c) {
        return (c.face == face ? 0 : 1 << 24) + (c.weight == weight ? 0 : 1 << 22) +
               (c.italic == st.italic ? 0 : 1 << 21) + std::abs(c.pixelSize - px);
      };
      if (!nearest || rank(f) < rank(*nearest)) nearest = &f;
    }
    return *nearest;
  }
  FontInfo fi;
  fi.face = face;
  fi.pixelSize = px;
  fi.weight = weight;
  fi.italic = st.italic;
  // A negative height asks for the em size in pixels; a positive one would mean the cell height.
  fi.font = CreateFontW(-px, 0, 0, 0, weight, st.italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face.c_str());
  HGDIOBJ old = SelectObject(m_dc, fi.font);
  TEXTMETRICW tm = {};
  GetTextMetricsW(m_dc, &tm);
  SelectObject(m_dc, old);
  fi.ascent = (float)tm.tmAscent;
  fi.descent = (float)tm.tmDescent;
  fi.normalLineHeight = std::max((float)(tm.tmHeight + tm.tmExternalLeading), px * 1.2f);
  // Map nodes do not move on insertion and none is erased, which keeps returned references valid.
  return m_fonts.emplace(key, fi).first->second;
}

float FontCache::Width(const FontInfo& f, const wchar_t* text, int len) {
  if (len <= 0) return 0;
  SelectObject(m_dc, f.font);
  SIZE sz = {};
  GetTextExtentPoint32W(m_dc, text, len, &sz);
  return (float)sz.cx;
}

Gdiplus::Font* FontCache::GdiplusFont(const FontInfo& f) {
  if (!f.drawing) {
    auto* font = new Gdiplus::Font(m_dc, f.font);
    // GDI+ rejects fonts that are not TrueType; one is then made from family name, pixel size and
    // style instead.
    if (font->GetLastStatus() != Gdiplus::Ok) {
      delete font;
      LOGFONTW lf = {};
      GetObjectW(f.font, sizeof(lf), &lf);
      font = new Gdiplus::Font(
          f.face.c_str(), (Gdiplus::REAL)f.pixelSize,
          (f.weight >= FW_BOLD ? Gdiplus::FontStyleBold : 0) | (f.italic ? Gdiplus::FontStyleItalic : 0),
          Gdiplus::UnitPixel);
    }
    // f has to be the cache's own entry, not a copy: the destructor frees only what is stored in
    // m_fonts.
    const_cast<FontInfo&>(f).drawing = font;
  }
  return f.drawing;
}

void FontCache::Advances(const FontInfo& f, const std::wstring& text, std::vector<int>& out) {
  out.assign(text.size(), 0);
  if (text.empty()) return;
  SelectObject(m_dc, f.font);
  SIZE sz = {};
  int fit = 0;
  if (!GetTextExtentExPointW(m_dc, text.c_str(), (int)text.size(), INT_MAX, &fit, out.data(), &sz)) {
    // When the call fails, single characters are added up: widths 5 and 7 give 5 and 12.
    int acc = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      SIZE one = {};
      GetTextExtentPoint32W(m_dc, &text[i], 1, &one);
      acc += one.cx;
      out[i] = acc;
    }
  }
}

}  // namespace wke
