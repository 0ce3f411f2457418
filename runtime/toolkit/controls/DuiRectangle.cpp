// CDuiRectangle: a fill with an optional border.
#include "platform/toolkit/DuiRectangle.h"

DUI_IMPLEMENT_CONTROL_CLASS(CDuiRectangle, CControlBase)

CDuiRectangle::CDuiRectangle(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent)
{
    m_bRresponse = FALSE;
}

HRESULT CDuiRectangle::SetAttribute(const CString& name, const CString& value, BOOL loading)
{
    if (name == L"crbk")
        m_clrBk = ParseColorText(value);
    else if (name == L"crframe")
        m_clrFrame = ParseColorText(value);
    else if (name == L"frame-width")
        m_nFrameWidth = DuiStringToInt(value);
    else
        return CControlBase::SetAttribute(name, value, loading);
    return S_OK;
}

void CDuiRectangle::Draw(HDC hDC, CRect)
{
    Gdiplus::Graphics g(hDC);
    if (m_clrBk >> 24) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(m_clrBk)};
        g.FillRectangle(&brush, m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height());
    }
    if ((m_clrFrame >> 24) && m_nFrameWidth > 0) {
        Gdiplus::Pen pen(Gdiplus::Color(m_clrFrame), (Gdiplus::REAL)m_nFrameWidth);
        pen.SetAlignment(Gdiplus::PenAlignmentInset);
        g.DrawRectangle(&pen, m_rc.left, m_rc.top, m_rc.Width() - 1, m_rc.Height() - 1);
    }
}
