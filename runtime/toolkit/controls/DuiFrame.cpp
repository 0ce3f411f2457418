// CDuiFrame: a nine-grid image or a border.
#include "platform/toolkit/DuiFrame.h"

// Draws its image, if it has one, over the whole rectangle and then a border in the set colour and
// width.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiFrame, CControlBaseFont)

CDuiFrame::CDuiFrame(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) { m_bRresponse = FALSE; }

HRESULT CDuiFrame::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"crframe")
    m_clrFrame = ParseColorText(value);
  else if (name == L"frame-width")
    m_nFrameWidth = DuiStringToInt(value);
  else
    return CControlBaseFont::SetAttribute(name, value, loading);
  return S_OK;
}

void CDuiFrame::Draw(HDC hDC, CRect) {
  if (m_pImage) {
    Gdiplus::Graphics g(hDC);
    DrawImage(g, m_rc, 0);
  }
  // Drawn after the image, which would otherwise cover the border; without an image the border
  // stands alone.
  DuiFrameRect(hDC, m_rc, m_clrFrame, m_nFrameWidth);
}
