// CDuiFrame: a nine-grid image or a border.
#include "platform/toolkit/DuiFrame.h"

DUI_IMPLEMENT_CONTROL_CLASS(CDuiFrame, CControlBaseFont)

CDuiFrame::CDuiFrame(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent)
{
    m_bRresponse = FALSE;
}

HRESULT CDuiFrame::SetAttribute(const CString& name, const CString& value, BOOL loading)
{
    if (name == L"crframe")
        m_clrFrame = ParseColorText(value);
    else if (name == L"frame-width")
        m_nFrameWidth = DuiStringToInt(value);
    else
        return CControlBaseFont::SetAttribute(name, value, loading);
    return S_OK;
}

void CDuiFrame::Draw(HDC hDC, CRect)
{
    Gdiplus::Graphics g(hDC);
    DrawImage(g, m_rc, 0);
    if ((m_clrFrame >> 24) && m_nFrameWidth > 0) {
        Gdiplus::Pen pen(Gdiplus::Color(m_clrFrame), (Gdiplus::REAL)m_nFrameWidth);
        pen.SetAlignment(Gdiplus::PenAlignmentInset);
        g.DrawRectangle(&pen, m_rc.left, m_rc.top, m_rc.Width() - 1, m_rc.Height() - 1);
    }
}
