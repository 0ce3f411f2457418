// CDuiTreeCtrl ("treectrl"): the tree of nodes.
// Placeholder of the toolkit core: a panel under this tag. The widgets engineer owns this file
// and its source and replaces both.
#pragma once

#include "platform/toolkit/DuiPanel.h"

class CDuiTreeCtrl : public CDuiPanel {
    DUI_DECLARE_CONTROL_CLASS(CDuiTreeCtrl, L"treectrl")
public:
    CDuiTreeCtrl(HWND hWnd, CDuiObject* parent);
};
