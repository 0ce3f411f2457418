// CDuiRectangle ("rect"): a filled rectangle ("crbk") with an optional border ("crframe",
// "frame-width"); takes no mouse input.
#pragma once

#include "platform/toolkit/ControlBase.h"

class CDuiRectangle : public CControlBase {
  DUI_DECLARE_CONTROL_CLASS(CDuiRectangle, L"rect")
 public:
  CDuiRectangle(HWND hWnd, CDuiObject* parent);
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;

 protected:
  Gdiplus::ARGB m_clrBk = 0;
  Gdiplus::ARGB m_clrFrame = 0;
  int m_nFrameWidth = 1;
};
