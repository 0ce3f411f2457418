// CDuiTextButton ("textbtn"): a title that changes to its hover and pressed colours; reports
// like a button.
#pragma once

#include "platform/toolkit/DuiButton.h"

class CDuiTextButton : public CDuiButton {
  DUI_DECLARE_CONTROL_CLASS(CDuiTextButton, L"textbtn")
 public:
  CDuiTextButton(HWND hWnd, CDuiObject* parent);
  void Draw(HDC hDC, CRect rcUpdate) override;
};
