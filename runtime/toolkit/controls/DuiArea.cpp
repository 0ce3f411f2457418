// CDuiArea: a clickable fill.
#include "platform/toolkit/DuiArea.h"

// Fills its rectangle with one colour chosen by the mouse state that CDuiButton keeps; a zero
// hover or push colour leaves m_clrBk showing.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiArea, CDuiButton)

CDuiArea::CDuiArea(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) {}

void CDuiArea::Draw(HDC hDC, CRect) {
  Gdiplus::ARGB fill = m_clrBk;
  if (m_enButtonState == enBSHover && m_clrHover)
    fill = m_clrHover;
  else if (m_enButtonState == enBSDown && m_clrPush)
    fill = m_clrPush;
  DuiFillRect(hDC, m_rc, fill);
}
