// CDuiMyGridCtrl ("mygridctrl"): the makers' grid, the toolkit grid under a tag of its own. It
// answers "gridctrl" as well, so pages that look for the first grid child of a tab page find it
// as they find a toolkit grid; every attribute, operation and event is CDuiGridCtrl's.
#pragma once

#include "platform/toolkit/DuiGridCtrl.h"

class CDuiMyGridCtrl : public CDuiGridCtrl {
  DUI_DECLARE_CONTROL_CLASS(CDuiMyGridCtrl, L"mygridctrl")
 public:
  CDuiMyGridCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiMyGridCtrl() override = default;  // the toolkit grid owns and frees its images
  const wchar_t* GetBaseClassTag() const override { return L"gridctrl"; }
};
