// CDuiImageButton ("imgbtn"): a button that is only its image strip; the title, if any, is drawn
// beside the image ("title-pos" right or bottom is not offered: the title is centred over it).
#pragma once

#include "platform/toolkit/DuiButton.h"

class CDuiImageButton : public CDuiButton {
  DUI_DECLARE_CONTROL_CLASS(CDuiImageButton, L"imgbtn")
 public:
  CDuiImageButton(HWND hWnd, CDuiObject* parent);
};
