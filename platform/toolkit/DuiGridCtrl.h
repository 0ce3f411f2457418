// CDuiGridCtrl ("gridctrl"): the grid of rows and cells.
// Placeholder of the toolkit core: a panel under this tag. The widgets engineer owns this file
// and its source and replaces both.
#pragma once

#include "platform/toolkit/DuiPanel.h"

class CDuiGridCtrl : public CDuiPanel {
    DUI_DECLARE_CONTROL_CLASS(CDuiGridCtrl, L"gridctrl")
public:
    CDuiGridCtrl(HWND hWnd, CDuiObject* parent);
};
