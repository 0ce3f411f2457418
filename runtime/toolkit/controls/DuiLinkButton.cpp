// CDuiLinkButton: a text link; "href" opens only http and https addresses.
#include "platform/toolkit/DuiLinkButton.h"

#include <shellapi.h>

#include "platform/toolkit/DuiSystem.h"

// The look and the click both follow the state kept by CDuiButton. Draw underlines and recolours
// the title outside the normal state, and OnLButtonUp lets the base class finish its handling
// before the link is opened.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiLinkButton, CDuiButton)

CDuiLinkButton::CDuiLinkButton(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) {
  m_uAlignment = Align_Left;
  m_clrText = 0xFF1E88E5;
}

HRESULT CDuiLinkButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"href") {
    m_strLink = value;
    return S_OK;
  }
  return CDuiButton::SetAttribute(name, value, loading);
}

void CDuiLinkButton::Draw(HDC hDC, CRect) {
  Gdiplus::Graphics g(hDC);
  int style = m_fontStyle;
  if (m_enButtonState != enBSNormal) style |= Gdiplus::FontStyleUnderline;
  int saved = m_fontStyle;
  // DrawTitle is given no style argument, so the member is swapped for the call and put back
  // afterwards; otherwise the underline would stay.
  m_fontStyle = style;
  Gdiplus::ARGB color = m_enButtonState == enBSNormal ? m_clrText : (m_clrHover ? m_clrHover : m_clrText);
  DrawTitle(g, m_rc, m_bIsDisable ? m_clrDisable : color);
  m_fontStyle = saved;
}

BOOL CDuiLinkButton::OnLButtonUp(UINT nFlags, CPoint point) {
  // Worked out before the base handler runs, as that handler may change the pressed state.
  bool click = m_bMouseDown && m_rc.PtInRect(point) && !m_bIsDisable;
  BOOL r = CDuiButton::OnLButtonUp(nFlags, point);
  if (click && !m_strLink.IsEmpty()) {
    CString lower = m_strLink;
    lower.MakeLower();
    if (lower.Left(7) == L"http://" || lower.Left(8) == L"https://")
      ::ShellExecuteW(GetHostHwnd(), L"open", m_strLink, nullptr, nullptr, SW_SHOWNORMAL);
    else
      DuiLogEvent(LOG_LEVEL_WARNING, L"linkbtn %s: only http and https links open", (const wchar_t*)m_strName);
  }
  return r;
}
