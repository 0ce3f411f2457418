// CControlBaseFont: title, font, image strip and alignment shared by most controls.
#include "platform/toolkit/ControlBaseFont.h"

#include "platform/toolkit/DuiSystem.h"

// Keeps the text, font, alignment and image strip that a control draws, filled from name/value
// attributes while loading or through the setters later; names it does not know go on to
// CControlBase. The image belongs to this object, which deletes it on replacement and in the
// destructor. Whenever the image or the frame count changes, the size of one frame is worked out
// again and serves as the natural size. Text in an opaque colour is drawn with GDI, other text
// with GDI+.
CControlBaseFont::CControlBaseFont(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {
  m_strFont = DuiSystem::ResolveFontFace(L"");
}

CControlBaseFont::~CControlBaseFont() { delete m_pImage; }

BOOL CControlBaseFont::IsClassTag(const wchar_t* tag) const { return CControlBase::IsClassTag(tag); }

HRESULT CControlBaseFont::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"title" || name == L"text") {
    m_strTitle = DuiSystem::ParseDuiString(value);
    // While loading, only the value is stored; a change at run time asks for a redraw at once.
    if (!loading) UpdateControl(TRUE);
  } else if (name == L"font") {
    DuiFontInfo info;
    // A font name known to the system sets face, size and style together. Otherwise the value is
    // taken as a face name, and size and style stay as they were.
    if (DuiSystem::GetFontInfo(value, info)) {
      m_strFont = info.strFont;
      m_nFontWidth = info.nFontWidth;
      m_fontStyle = info.fontStyle;
    } else {
      m_strFont = DuiSystem::ResolveFontFace(value);
    }
  } else if (name == L"font-size") {
    int size = DuiStringToInt(value);
    // Refused before anything is stored, so the former size stays in force.
    if (size <= 0) return E_FAIL;
    m_nFontWidth = size;
  } else if (name == L"image") {
    if (value.IsEmpty()) return E_FAIL;
    // SetImage drops the old image first, so a failed load leaves the control without one.
    return SetImage(value) ? S_OK : E_FAIL;
  } else if (name == L"img-count") {
    SetImageCount(DuiStringToInt(value));
  } else if (name == L"img-corner") {
    m_nFrameCorner = DuiStringToInt(value);
  } else if (name == L"align") {
    m_uAlignment = DuiParseAlign(value);
  } else if (name == L"valign") {
    m_uVAlignment = DuiParseVAlign(value);
  } else if (name == L"crtext") {
    m_clrText = ParseColorText(value);
  } else if (name == L"wrap") {
    m_bWrap = DuiStringToBool(value);
  } else {
    return CControlBase::SetAttribute(name, value, loading);
  }
  return S_OK;
}

CSize CControlBaseFont::GetNaturalSize() const { return m_sizeImage; }

void CControlBaseFont::SetTitle(const CString& title) {
  if (m_strTitle == title) return;
  StoreTitle(title);
  UpdateControl(TRUE);
}

void CControlBaseFont::SetFont(const CString& face, int size, int style) {
  m_strFont = DuiSystem::ResolveFontFace(face);
  // Unlike the "font-size" attribute, a size of zero or less is not refused here but becomes 12.
  m_nFontWidth = size > 0 ? size : 12;
  m_fontStyle = style;
  UpdateControl(TRUE);
}

void CControlBaseFont::SetImageCount(int count) {
  // The lower limit of 1 keeps the division below from dividing by zero. A strip 120 pixels wide
  // with 4 frames gives a frame width of 30.
  m_nImagePicCount = count < 1 ? 1 : count;
  if (m_pImage) m_sizeImage = CSize((int)m_pImage->GetWidth() / m_nImagePicCount, (int)m_pImage->GetHeight());
}

BOOL CControlBaseFont::SetImage(const CString& image) {
  delete m_pImage;
  m_pImage = DuiSystem::LoadImageReference(image);
  m_sizeImage = CSize();
  // Applies the count already stored, so "img-count" may come before or after "image".
  if (m_pImage) SetImageCount(m_nImagePicCount);
  UpdateControl(TRUE);
  return m_pImage != nullptr;
}

// Takes over the bitmap, which is deleted with the control or on the next replacement; null just
// removes the image.
void CControlBaseFont::SetBitmap(Gdiplus::Bitmap* image) {
  delete m_pImage;
  m_pImage = image;
  m_sizeImage = CSize();
  if (m_pImage) SetImageCount(m_nImagePicCount);
  UpdateControl(TRUE);
}

void CControlBaseFont::DrawTitle(Gdiplus::Graphics& g, const CRect& rc, Gdiplus::ARGB color) {
  if (m_strTitle.IsEmpty() || rc.IsRectEmpty()) return;
  // The top byte is alpha: 0xFF203040 takes the GDI way, 0x80203040 the GDI+ one.
  if ((color >> 24) == 0xFF) {
    // Opaque text goes through GDI: the same glyphs, many times faster than GDI+ strings.
    HDC dc = g.GetHDC();
    if (dc) {
      DuiDrawTextGdi(dc, m_strTitle, rc, m_strFont, m_nFontWidth, m_fontStyle, color, m_uAlignment, m_uVAlignment,
                     m_bWrap);
      // The Graphics object cannot be used again until its DC is given back.
      g.ReleaseHDC(dc);
      return;
    }
  }
  Gdiplus::Font* font = DuiGetCachedFont(m_strFont, m_nFontWidth, m_fontStyle);
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, m_uAlignment, m_uVAlignment, m_bWrap);
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  Gdiplus::RectF box((Gdiplus::REAL)rc.left, (Gdiplus::REAL)rc.top, (Gdiplus::REAL)rc.Width(),
                     (Gdiplus::REAL)rc.Height());
  g.DrawString(m_strTitle, -1, font, box, &format, &brush);
}

void CControlBaseFont::DrawTitle(HDC hDC, const CRect& rc, Gdiplus::ARGB color) {
  if (m_strTitle.IsEmpty() || rc.IsRectEmpty()) return;
  if ((color >> 24) == 0xFF) {
    DuiDrawTextGdi(hDC, m_strTitle, rc, m_strFont, m_nFontWidth, m_fontStyle, color, m_uAlignment, m_uVAlignment,
                   m_bWrap);
    return;
  }
  // Only colours that are not opaque get here, so the other overload goes straight to its GDI+
  // part.
  Gdiplus::Graphics g(hDC);
  DrawTitle(g, rc, color);
}

void CControlBaseFont::DrawImage(Gdiplus::Graphics& g, const CRect& rc, int frame) {
  if (!m_pImage) return;
  Gdiplus::Rect dest(rc.left, rc.top, rc.Width(), rc.Height());
  if (m_nFrameCorner > 0)
    DrawImageFrameNineGrid(g, m_pImage, dest, frame, m_nImagePicCount, m_nFrameCorner, m_nFrameCorner);
  else
    DrawImageFrame(g, m_pImage, dest, frame, m_nImagePicCount);
}
