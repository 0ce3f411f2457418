// CDuiArea ("area"): a clickable, optionally filled area ("crbk", "crhover", "crpush"); reports
// press and click like a button, draws no title.
#pragma once

#include "platform/toolkit/DuiButton.h"

class CDuiArea : public CDuiButton {
  DUI_DECLARE_CONTROL_CLASS(CDuiArea, L"area")
 public:
  CDuiArea(HWND hWnd, CDuiObject* parent);
  void Draw(HDC hDC, CRect rcUpdate) override;
};
