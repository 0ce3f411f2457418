// CDuiFrame ("frame"): a decoration: an image drawn as a nine-grid ("img-corner") or a border of
// "crframe" with "frame-width"; takes no mouse input.
#pragma once

#include "platform/toolkit/ControlBaseFont.h"

class CDuiFrame : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiFrame, L"frame")
 public:
  CDuiFrame(HWND hWnd, CDuiObject* parent);
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;

 protected:
  Gdiplus::ARGB m_clrFrame = 0;
  int m_nFrameWidth = 1;
};
