// CDuiButton: four-state push button; press reports 1, a release inside reports 2.
#include "platform/toolkit/DuiButton.h"

#include "platform/toolkit/DuiSystem.h"

// Turns mouse and key input into a button state and into notifications to the parent. The mouse
// handlers move m_enButtonState, and Draw derives the fill, the strip frame and the title colour
// from it. m_bMouseDown ties a release to the press before it, so a release without a press
// reports nothing.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiButton, CControlBaseFont)

CDuiButton::CDuiButton(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_uAlignment = Align_Center;
  m_uVAlignment = VAlign_Middle;
  m_nImagePicCount = 4;
}

HRESULT CDuiButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"crbk")
    m_clrBk = ParseColorText(value);
  else if (name == L"crhover")
    m_clrHover = ParseColorText(value);
  else if (name == L"crpush")
    m_clrPush = ParseColorText(value);
  else if (name == L"crframe")
    m_clrFrame = ParseColorText(value);
  else if (name == L"crdisable")
    m_clrDisable = ParseColorText(value);
  else
    return CControlBaseFont::SetAttribute(name, value, loading);
  return S_OK;
}

// A state past the end of the strip falls back to frame 1 when pressed and the strip has two or
// more frames, otherwise to frame 0.
int CDuiButton::FrameOfState(DuiButtonState state) const {
  int n = m_nImagePicCount;
  int frame = (int)state;
  if (frame >= n) frame = state == enBSDown && n >= 2 ? 1 : 0;
  return frame;
}

void CDuiButton::SetButtonState(DuiButtonState state) {
  if (m_enButtonState == state) return;
  m_enButtonState = state;
  UpdateControl(TRUE);
}

void CDuiButton::Draw(HDC hDC, CRect) {
  DuiButtonState state = m_bIsDisable ? enBSDisable : m_enButtonState;
  Gdiplus::ARGB fill = m_clrBk;
  if (state == enBSHover && m_clrHover)
    fill = m_clrHover;
  else if (state == enBSDown && (m_clrPush || m_clrHover))
    fill = m_clrPush ? m_clrPush : m_clrHover;
  DuiFillRect(hDC, m_rc, fill);
  if (m_pImage) {
    Gdiplus::Graphics g(hDC);
    DrawImage(g, m_rc, FrameOfState(state));
  }
  DuiFrameRect(hDC, m_rc, m_clrFrame, 1);
  DrawTitle(hDC, m_rc, state == enBSDisable ? m_clrDisable : m_clrText);
}

// Reports a changed state through the return value and does not redraw by itself. Dragging out
// with the button held shows the hover look, not the normal one, and dragging back in shows
// pressed again.
BOOL CDuiButton::OnMouseMove(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  BOOL inside = m_rc.PtInRect(point);
  DuiButtonState old = m_enButtonState;
  if (m_bMouseDown)
    m_enButtonState = inside ? enBSDown : enBSHover;
  else
    m_enButtonState = inside ? enBSHover : enBSNormal;
  return old != m_enButtonState;
}

BOOL CDuiButton::OnLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !m_rc.PtInRect(point)) return FALSE;
  m_bMouseDown = TRUE;
  m_enButtonState = enBSDown;
  UpdateControl(TRUE);
  NotifyParent(MSG_BUTTON_DOWN, 0, 0);
  return FALSE;
}

BOOL CDuiButton::OnLButtonUp(UINT, CPoint point) {
  if (!m_bMouseDown) return FALSE;
  m_bMouseDown = FALSE;
  BOOL inside = m_rc.PtInRect(point);
  m_enButtonState = inside ? enBSHover : enBSNormal;
  UpdateControl(TRUE);
  if (inside && !m_bIsDisable) NotifyParent(MSG_BUTTON_UP, 0, 0);
  return FALSE;
}

// Windows sends this message in place of the second press, so m_bMouseDown must be set here too;
// otherwise the release that follows would not report MSG_BUTTON_UP.
BOOL CDuiButton::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (m_bIsDisable || !m_rc.PtInRect(point)) return FALSE;
  m_bMouseDown = TRUE;
  m_enButtonState = enBSDown;
  NotifyParent(MSG_BUTTON_DBLCLK, 0, 0);
  (void)nFlags;
  return TRUE;
}

BOOL CDuiButton::OnMouseLeave() {
  CControlBase::OnMouseLeave();
  // A held button keeps its state until the release arrives.
  if (m_bMouseDown) return FALSE;
  DuiButtonState old = m_enButtonState;
  m_enButtonState = enBSNormal;
  return old != m_enButtonState;
}

void CDuiButton::SetDisable(BOOL disable) {
  // Forgetting the press means that a release after disabling reports nothing, even if the button
  // was enabled again in between.
  if (disable) m_bMouseDown = FALSE;
  m_enButtonState = enBSNormal;
  CControlBase::SetDisable(disable);
}

BOOL CDuiButton::OnKeyDown(UINT nChar, UINT, UINT) {
  // Space or Enter on a focused button clicks it.
  if ((nChar == VK_SPACE || nChar == VK_RETURN) && !m_bIsDisable) {
    NotifyParent(MSG_BUTTON_DOWN, 0, 0);
    NotifyParent(MSG_BUTTON_UP, 0, 0);
    return TRUE;
  }
  return FALSE;
}
