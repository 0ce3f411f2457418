// CDuiTabCtrl ("tabctrl"): the tab strip with one page panel per tab.
// Placeholder of the toolkit core: a panel under this tag. The widgets engineer owns this file
// and its source and replaces both.
#pragma once

#include "platform/toolkit/DuiPanel.h"

class CDuiTabCtrl : public CDuiPanel {
    DUI_DECLARE_CONTROL_CLASS(CDuiTabCtrl, L"tabctrl")
public:
    CDuiTabCtrl(HWND hWnd, CDuiObject* parent);
};
