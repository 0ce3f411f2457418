// CDuiTextButton: a title in its normal, hover or pressed colour.
#include "platform/toolkit/DuiTextButton.h"

// Draws the title in one colour: disabled wins, then pressed, then any other state but normal. A
// pressed colour of 0 falls back to hover, an unset hover to normal.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiTextButton, CDuiButton)

CDuiTextButton::CDuiTextButton(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) {}

void CDuiTextButton::Draw(HDC hDC, CRect) {
  Gdiplus::ARGB color = m_clrText;
  if (m_bIsDisable)
    color = m_clrDisable;
  else if (m_enButtonState == enBSDown && m_clrPush)
    color = m_clrPush;
  else if (m_enButtonState != enBSNormal && m_clrHover)
    color = m_clrHover;
  DrawTitle(hDC, m_rc, color);
}
