// CDuiLinkButton ("linkbtn"): a text link, underlined while hovered; "href" (http or https only)
// opens in the system's browser on a click, which is also reported as 2.
#pragma once

#include "platform/toolkit/DuiButton.h"

class CDuiLinkButton : public CDuiButton {
  DUI_DECLARE_CONTROL_CLASS(CDuiLinkButton, L"linkbtn")
 public:
  CDuiLinkButton(HWND hWnd, CDuiObject* parent);
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  CString GetLink() const { return m_strLink; }

 protected:
  CString m_strLink;
};
