// CDuiPicture ("img"): draws one frame of its image ("frame"), stretched, at its own size
// ("mode" "center"), or as a nine-grid ("img-corner").
#pragma once

#include "platform/toolkit/ControlBaseFont.h"

class CDuiPicture : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiPicture, L"img")
 public:
  CDuiPicture(HWND hWnd, CDuiObject* parent);
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  void SetFrame(int frame);
  int GetFrame() const { return m_nFrame; }

 protected:
  int m_nFrame = 0;
  BOOL m_bCenter = FALSE;
};
