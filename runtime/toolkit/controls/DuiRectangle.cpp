// CDuiRectangle: a fill with an optional border.
#include "platform/toolkit/DuiRectangle.h"

// Fills the control's rectangle and then draws the border, so that the border stays on top of the
// fill. Both colours and the border width come from attributes, and other attribute names go to
// the base class.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiRectangle, CControlBase)

CDuiRectangle::CDuiRectangle(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) { m_bRresponse = FALSE; }

HRESULT CDuiRectangle::SetAttribute(const CString& name, const CString& value, BOOL loading) {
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

void CDuiRectangle::Draw(HDC hDC, CRect) {
  DuiFillRect(hDC, m_rc, m_clrBk);
  DuiFrameRect(hDC, m_rc, m_clrFrame, m_nFrameWidth);
}
