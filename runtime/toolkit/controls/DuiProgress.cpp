// CDuiProgress: a bar filled to value of max.
#include "platform/toolkit/DuiProgress.h"

// Draws a bar whose filled part is the share of the value in the maximum, either in two colours or
// with two image frames, and an optional percentage on top. The setters keep the value between 0
// and the maximum and the maximum above 0, because Draw divides by it.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiProgress, CControlBaseFont)

CDuiProgress::CDuiProgress(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_bRresponse = FALSE;
  m_nImagePicCount = 2;
  m_uAlignment = Align_Center;
  m_uVAlignment = VAlign_Middle;
}

HRESULT CDuiProgress::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"value")
    m_nProgress = DuiStringToInt(value);
  else if (name == L"max")
    SetMaxProgress(DuiStringToInt(value));
  else if (name == L"show-text")
    m_bShowText = DuiStringToBool(value);
  else if (name == L"crbk")
    m_clrBk = ParseColorText(value);
  else if (name == L"crfill")
    m_clrFill = ParseColorText(value);
  else
    return CControlBaseFont::SetAttribute(name, value, loading);
  // The value is held to the maximum known so far: with the maximum at 100, a value of 150 set
  // before a max of 200 stays at 100.
  m_nProgress = std::max(0, std::min(m_nProgress, m_nMax));
  return S_OK;
}

void CDuiProgress::SetProgress(int value) {
  value = std::max(0, std::min(value, m_nMax));
  if (value == m_nProgress) return;
  m_nProgress = value;
  UpdateControl(TRUE);
}

void CDuiProgress::SetMaxProgress(int max) {
  m_nMax = max > 0 ? max : 100;
  m_nProgress = std::min(m_nProgress, m_nMax);
  UpdateControl(TRUE);
}

void CDuiProgress::Draw(HDC hDC, CRect) {
  // Widened before multiplying so that large values do not overflow; 30 of 120 on a bar 200 wide
  // fills 50.
  int fill = (int)((long long)m_rc.Width() * m_nProgress / m_nMax);
  if (m_pImage) {
    Gdiplus::Graphics g(hDC);
    DrawImage(g, m_rc, 0);
    if (fill > 0) {
      Gdiplus::Region clip(Gdiplus::Rect(m_rc.left, m_rc.top, fill, m_rc.Height()));
      // Clipping uncovers part of the filled frame at full size instead of squeezing the whole
      // frame into the filled width.
      g.SetClip(&clip, Gdiplus::CombineModeIntersect);
      DrawImage(g, m_rc, 1);
      g.ResetClip();
    }
  } else {
    DuiFillRect(hDC, m_rc, m_clrBk);
    if (fill > 0) DuiFillRect(hDC, CRect(m_rc.left, m_rc.top, m_rc.left + fill, m_rc.bottom), m_clrFill);
  }
  if (m_bShowText) {
    CString text;
    text.Format(L"%d%%", m_nProgress * 100 / m_nMax);
    CString keep = m_strTitle;
    m_strTitle = text;
    DrawTitle(hDC, m_rc, m_clrText);
    m_strTitle = keep;
  }
}
