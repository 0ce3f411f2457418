// The plain controls: background and title only.
#include "platform/toolkit/DuiPlainControl.h"

void CDuiPlainControl::Draw(HDC hDC, CRect)
{
    Gdiplus::Graphics g(hDC);
    if (m_clrBk >> 24) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_clrBk)};
        g.FillRectangle(&brush, m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height());
    }
    DrawImage(g, m_rc, 0);
    DrawTitle(g, m_rc, m_clrText);
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiNativeWnd, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiRichEdit, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiActiveX, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiWebBrowserIE, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiFlashCtrl, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiMediaPlayer, CDuiPlainControl)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiSelectBox, CDuiPlainControl)
