// CDuiEdit ("edit"): the edit box with a native edit window while editing.
// Placeholder of the toolkit core: a panel under this tag. The widgets engineer owns this file
// and its source and replaces both.
#pragma once

#include "platform/toolkit/DuiPanel.h"

class CDuiEdit : public CDuiPanel {
    DUI_DECLARE_CONTROL_CLASS(CDuiEdit, L"edit")
public:
    CDuiEdit(HWND hWnd, CDuiObject* parent);
};
