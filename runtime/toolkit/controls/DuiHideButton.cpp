// CDuiHideButton: the title, and a button title that shows only while hovered.
#include "platform/toolkit/DuiHideButton.h"

#include "platform/toolkit/DuiSystem.h"

// Draw paints the title in every button state and adds the second text only once m_enButtonState
// has left enBSNormal, so that text comes and goes with the state kept by the base class.
// SetAttribute takes the two attributes for the second text and hands the rest to CDuiButton.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiHideButton, CDuiButton)

CDuiHideButton::CDuiHideButton(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) { m_uAlignment = Align_Left; }

HRESULT CDuiHideButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"button-title")
    m_strButtonTitle = DuiSystem::ParseDuiString(value);
  else if (name == L"crbutton")
    m_clrButton = ParseColorText(value);
  else
    return CDuiButton::SetAttribute(name, value, loading);
  return S_OK;
}

void CDuiHideButton::Draw(HDC hDC, CRect) {
  Gdiplus::Graphics g(hDC);
  DrawTitle(g, m_rc, m_clrText);
  if (m_enButtonState == enBSNormal || m_strButtonTitle.IsEmpty()) return;
  Gdiplus::Font* font = DuiGetCachedFont(m_strFont, m_nFontWidth, m_fontStyle | Gdiplus::FontStyleUnderline);
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, Align_Right, VAlign_Middle, FALSE);
  Gdiplus::SolidBrush brush{Gdiplus::Color(m_clrButton)};
  // The rectangle is the whole control, the same one DrawTitle got; the right alignment in format
  // is what moves this text to the far edge.
  g.DrawString(m_strButtonTitle, -1, font,
               Gdiplus::RectF((Gdiplus::REAL)m_rc.left, (Gdiplus::REAL)m_rc.top, (Gdiplus::REAL)m_rc.Width(),
                              (Gdiplus::REAL)m_rc.Height()),
               &format, &brush);
}
