// CDuiListCtrl ("listctrl"): the list of rows.
// Placeholder of the toolkit core: a panel under this tag. The widgets engineer owns this file
// and its source and replaces both.
#pragma once

#include "platform/toolkit/DuiPanel.h"

class CDuiListCtrl : public CDuiPanel {
    DUI_DECLARE_CONTROL_CLASS(CDuiListCtrl, L"listctrl")
public:
    CDuiListCtrl(HWND hWnd, CDuiObject* parent);
};
