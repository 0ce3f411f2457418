// CDuiMenuItem ("menuitem"): one row of a popup menu: optional image, title, hover band
// ("crhover"), "separator" rows; a click reports 2 and closes the menu window it lies in.
#pragma once

#include "platform/toolkit/DuiButton.h"

class CDuiMenuItem : public CDuiButton {
  DUI_DECLARE_CONTROL_CLASS(CDuiMenuItem, L"menuitem")
 public:
  CDuiMenuItem(HWND hWnd, CDuiObject* parent);
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL IsSeparator() const { return m_bSeparator; }
  CSize GetNaturalSize() const override;

 protected:
  BOOL m_bSeparator = FALSE;
  int m_nItemHeight = 28;
};
