// CDuiCheckButton ("chkbtn"): a check box with a title; the image strip holds the unchecked
// frames (normal, hover) then the checked ones. A click toggles and reports 2 with wParam the
// new state.
#pragma once

#include "platform/toolkit/DuiButton.h"

class CDuiCheckButton : public CDuiButton {
  DUI_DECLARE_CONTROL_CLASS(CDuiCheckButton, L"chkbtn")
 public:
  CDuiCheckButton(HWND hWnd, CDuiObject* parent);
  // Adds "check" ("true" or 1).
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  virtual void SetCheck(BOOL check);
  BOOL GetCheck() const { return m_bCheck; }

 protected:
  BOOL m_bCheck = FALSE;
};
