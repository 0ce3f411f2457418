// CDuiLayout ("layout"): a panel that stacks its children in a row ("type" "horizontal") or a
// column ("vertical", the default); a child's "width"/"height" gives its extent, children
// without one share what is left; "gap" pixels lie between them.
#pragma once

#include "platform/toolkit/DuiPanel.h"

class CDuiLayout : public CDuiPanel {
  DUI_DECLARE_CONTROL_CLASS(CDuiLayout, L"layout")
 public:
  CDuiLayout(HWND hWnd, CDuiObject* parent);
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void SetControlRect(CRect rc) override;

 protected:
  BOOL m_bHorizontal = FALSE;
  int m_nGap = 0;
};
