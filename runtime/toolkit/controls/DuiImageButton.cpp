// CDuiImageButton: a button that is its image strip.
#include "platform/toolkit/DuiImageButton.h"

DUI_IMPLEMENT_CONTROL_CLASS(CDuiImageButton, CDuiButton)

CDuiImageButton::CDuiImageButton(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) {}
