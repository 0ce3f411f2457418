// CDuiCheckButton: a check box drawn from a strip (unchecked normal, hover, checked normal,
// hover) or a plain box, with its title to the right.
#include "platform/toolkit/DuiCheckButton.h"

#include "platform/toolkit/DuiSystem.h"

// Keeps an on/off state in m_bCheck on top of the button's mouse handling, flips it on a release
// inside and draws the box and the title. SetCheck and the check attribute change the state
// without a notification.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiCheckButton, CDuiButton)

CDuiCheckButton::CDuiCheckButton(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) {
  m_uAlignment = Align_Left;
}

HRESULT CDuiCheckButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"check") {
    m_bCheck = DuiStringToBool(value);
    return S_OK;
  }
  return CDuiButton::SetAttribute(name, value, loading);
}

void CDuiCheckButton::SetCheck(BOOL check) {
  if (m_bCheck == check) return;
  m_bCheck = check;
  UpdateControl(TRUE);
}

void CDuiCheckButton::Draw(HDC hDC, CRect) {
  Gdiplus::Graphics g(hDC);
  int box = m_pImage ? m_sizeImage.cx : 14;
  int boxH = m_pImage ? m_sizeImage.cy : 14;
  // The box sits at the left edge, centred in height: in a control 20 high, a 14 high box starts 3
  // below the top.
  CRect rcBox(m_rc.left, m_rc.top + (m_rc.Height() - boxH) / 2, m_rc.left + box,
              m_rc.top + (m_rc.Height() - boxH) / 2 + boxH);
  bool hover = m_enButtonState == enBSHover || m_enButtonState == enBSDown;
  if (m_pImage) {
    int frame = (m_bCheck ? 2 : 0) + (hover ? 1 : 0);
    // Strips shorter than four frames still work: with two frames, checked is frame 1 with or
    // without hover, and unchecked hover is frame 1 as well. With one frame, both states draw
    // frame 0.
    if (frame >= m_nImagePicCount) frame = m_bCheck && m_nImagePicCount >= 2 ? m_nImagePicCount - 1 : 0;
    DrawImage(g, rcBox, frame);
  } else {
    Gdiplus::Pen pen{Gdiplus::Color(hover ? 0xFF1E88E5 : 0xFF808080)};
    g.DrawRectangle(&pen, rcBox.left, rcBox.top, box - 1, boxH - 1);
    if (m_bCheck) {
      Gdiplus::SolidBrush mark{Gdiplus::Color(0xFF1E88E5)};
      // The mark is inset by 3 on each side, so the plain 14 box holds an 8 by 8 square.
      g.FillRectangle(&mark, rcBox.left + 3, rcBox.top + 3, box - 6, boxH - 6);
    }
  }
  CRect rcText = m_rc;
  rcText.left += box + 4;
  DrawTitle(g, rcText, m_bIsDisable ? m_clrDisable : m_clrText);
}

BOOL CDuiCheckButton::OnLButtonUp(UINT nFlags, CPoint point) {
  if (!m_bMouseDown) return FALSE;
  m_bMouseDown = FALSE;
  BOOL inside = m_rc.PtInRect(point);
  m_enButtonState = inside ? enBSHover : enBSNormal;
  if (inside && !m_bIsDisable) {
    // Flipped before the notification, so that the handler gets the new state both in wParam and
    // from the control.
    m_bCheck = !m_bCheck;
    UpdateControl(TRUE);
    NotifyParent(MSG_BUTTON_UP, (WPARAM)m_bCheck, 0);
  }
  (void)nFlags;
  return TRUE;
}
