// The plain controls: background and title only.
#include "platform/toolkit/DuiPlainControl.h"

// Paints in layers, the background colour first, then frame 0 of the image if there is one, then
// the title on top. The control classes registered below are based on this one.
void CDuiPlainControl::Draw(HDC hDC, CRect) {
  DuiFillRect(hDC, m_rc, m_clrBk);
  if (m_pImage) {
    Gdiplus::Graphics g(hDC);
    DrawImage(g, m_rc, 0);
  }
  DrawTitle(hDC, m_rc, m_clrText);
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiNativeWnd, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiRichEdit, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiActiveX, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiWebBrowserIE, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiFlashCtrl, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiMediaPlayer, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiSelectBox, CDuiPlainControl)
