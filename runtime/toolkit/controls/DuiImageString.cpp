// CDuiImageString: the title drawn with glyphs of an image strip.
#include "platform/toolkit/DuiImageString.h"

// A title character's position in m_strMask is the number of the frame drawn for it. Draw goes
// over the title twice with the same lookup, first to measure the run for alignment and then to
// paint it.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiImageString, CControlBaseFont)

CDuiImageString::CDuiImageString(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_bRresponse = FALSE;
  m_nImagePicCount = 10;
}

HRESULT CDuiImageString::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"mask") {
    m_strMask = value;
    // A mask of "0123456789" sets 10 frames; an empty mask leaves the count as it was.
    if (!value.IsEmpty()) SetImageCount(value.GetLength());
  } else if (name == L"space") {
    m_nSpace = DuiStringToInt(value);
  } else {
    return CControlBaseFont::SetAttribute(name, value, loading);
  }
  return S_OK;
}

void CDuiImageString::Draw(HDC hDC, CRect) {
  if (!m_pImage || m_sizeImage.cx <= 0) return;
  Gdiplus::Graphics g(hDC);
  int count = 0;
  for (int i = 0; i < m_strTitle.GetLength(); ++i)
    if (m_strMask.Find(m_strTitle[i]) >= 0) ++count;
  // Three glyphs 10 wide with a space of 2 give 3 * 10 + 2 * 2 = 34.
  int width = count * m_sizeImage.cx + (count > 0 ? (count - 1) * m_nSpace : 0);
  int x = m_rc.left;
  if (m_uAlignment == Align_Center)
    x += (m_rc.Width() - width) / 2;
  else if (m_uAlignment == Align_Right)
    x += m_rc.Width() - width;
  int y = m_rc.top + (m_rc.Height() - m_sizeImage.cy) / 2;
  for (int i = 0; i < m_strTitle.GetLength(); ++i) {
    int frame = m_strMask.Find(m_strTitle[i]);
    // Skipped without moving x, to match the count above.
    if (frame < 0) continue;
    DrawImageFrame(g, m_pImage, Gdiplus::Rect(x, y, m_sizeImage.cx, m_sizeImage.cy), frame, m_nImagePicCount);
    x += m_sizeImage.cx + m_nSpace;
  }
}
