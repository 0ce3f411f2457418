// CDuiRadioButton ("radiobtn"): a check button of a "group": checking one unchecks the others of
// the same group under the same parent.
#pragma once

#include "platform/toolkit/DuiCheckButton.h"

class CDuiRadioButton : public CDuiCheckButton {
  DUI_DECLARE_CONTROL_CLASS(CDuiRadioButton, L"radiobtn")
 public:
  CDuiRadioButton(HWND hWnd, CDuiObject* parent);
  // Adds "group" and "value".
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  void SetCheck(BOOL check) override;
  CString GetGroupName() const { return m_strGroup; }
  CString GetValue() const { return m_strValue; }

 protected:
  CString m_strGroup;
  CString m_strValue;
};
