// CDuiMenuItem: a menu row; a click reports 2 and ends the menu window it lies in.
#include "platform/toolkit/DuiMenuItem.h"

#include "platform/toolkit/DlgBase.h"
#include "platform/toolkit/DuiSystem.h"

// Draws a menu row, either as a separator line or as an optional image followed by a title, and
// gives the row's height to whoever lays out the rows. On a click the base button does its own
// handling first, and then the row posts a close message if its dialog is a menu.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiMenuItem, CDuiButton)

CDuiMenuItem::CDuiMenuItem(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) {
  m_uAlignment = Align_Left;
  m_nImagePicCount = 1;
  m_clrHover = 0xFFE3F2FD;
}

HRESULT CDuiMenuItem::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"separator") {
    m_bSeparator = DuiStringToBool(value);
    if (m_bSeparator) m_bRresponse = FALSE;
    return S_OK;
  }
  if (name == L"height") {
    m_nItemHeight = DuiStringToInt(value);
    return CDuiButton::SetAttribute(name, value, loading);
  }
  return CDuiButton::SetAttribute(name, value, loading);
}

// The width of 0 leaves the width to the container. CDuiMenuPanel replaces a height of 0 or less
// with its default of 28.
CSize CDuiMenuItem::GetNaturalSize() const { return CSize(0, m_bSeparator ? 7 : m_nItemHeight); }

void CDuiMenuItem::Draw(HDC hDC, CRect) {
  Gdiplus::Graphics g(hDC);
  if (m_bSeparator) {
    Gdiplus::Pen pen{Gdiplus::Color(0xFFE0E0E0)};
    int y = (m_rc.top + m_rc.bottom) / 2;
    g.DrawLine(&pen, m_rc.left + 4, y, m_rc.right - 4, y);
    return;
  }
  if (m_enButtonState != enBSNormal && !m_bIsDisable && (m_clrHover >> 24)) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(m_clrHover)};
    g.FillRectangle(&brush, m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height());
  }
  int x = m_rc.left + 8;
  if (m_pImage) {
    int top = m_rc.top + (m_rc.Height() - m_sizeImage.cy) / 2;
    DrawImage(g, CRect(x, top, x + m_sizeImage.cx, top + m_sizeImage.cy), 0);
    x += m_sizeImage.cx + 6;
  }
  CRect text(x, m_rc.top, m_rc.right - 8, m_rc.bottom);
  UINT valign = m_uVAlignment;
  // The title is centred vertically whatever alignment is set, so the member is changed for this
  // one call and then put back.
  m_uVAlignment = VAlign_Middle;
  DrawTitle(g, text, m_bIsDisable ? m_clrDisable : m_clrText);
  m_uVAlignment = valign;
}

BOOL CDuiMenuItem::OnLButtonUp(UINT nFlags, CPoint point) {
  // Worked out before the base call, which may change the pressed state or lead to the dialog
  // closing. The window handle is copied for the same reason: IsWindow tests it before the menu
  // object is touched again.
  bool click = m_bMouseDown && m_rc.PtInRect(point) && !m_bIsDisable;
  CDlgBase* menu = GetParentDialog();
  HWND menuWnd = menu ? menu->m_hWnd : nullptr;
  BOOL r = CDuiButton::OnLButtonUp(nFlags, point);
  // A menu window ends after a choice; other dialogs keep their items.
  if (click && menuWnd && ::IsWindow(menuWnd) && menu->GetClassTag() == CString(L"menu"))
    ::PostMessageW(menuWnd, WM_DUI_CLOSE_DIALOG, IDOK, 0);
  return r;
}
