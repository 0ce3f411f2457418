// CDuiPicture: one frame of an image, stretched, centred or as a nine-grid.
#include "platform/toolkit/DuiPicture.h"

// Draws the chosen frame of an image over the control's rectangle, or centred at its own size;
// without an image it draws nothing. SetFrame asks for a repaint only when the frame changes.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiPicture, CControlBaseFont)

CDuiPicture::CDuiPicture(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) { m_bRresponse = FALSE; }

HRESULT CDuiPicture::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"frame")
    m_nFrame = DuiStringToInt(value);
  else if (name == L"mode")
    m_bCenter = value == L"center";
  else
    return CControlBaseFont::SetAttribute(name, value, loading);
  return S_OK;
}

void CDuiPicture::SetFrame(int frame) {
  if (m_nFrame == frame) return;
  m_nFrame = frame;
  UpdateControl(TRUE);
}

void CDuiPicture::Draw(HDC hDC, CRect) {
  if (!m_pImage) return;
  Gdiplus::Graphics g(hDC);
  CRect rc = m_rc;
  if (m_bCenter) {
    // Half the spare space goes on each side: an image 40 wide in a control 100 wide starts 30
    // from the left. A larger image sticks out on both sides.
    int x = m_rc.left + (m_rc.Width() - m_sizeImage.cx) / 2, y = m_rc.top + (m_rc.Height() - m_sizeImage.cy) / 2;
    rc = CRect(x, y, x + m_sizeImage.cx, y + m_sizeImage.cy);
  }
  DrawImage(g, rc, m_nFrame);
}
