// CDuiHideButton ("hidebtn"): a title followed by a button that shows only while the mouse is
// over the control ("button-title", "crbutton").
#pragma once

#include "platform/toolkit/DuiButton.h"

class CDuiHideButton : public CDuiButton {
  DUI_DECLARE_CONTROL_CLASS(CDuiHideButton, L"hidebtn")
 public:
  CDuiHideButton(HWND hWnd, CDuiObject* parent);
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;

 protected:
  CString m_strButtonTitle;
  Gdiplus::ARGB m_clrButton = 0xFF1E88E5;
};
