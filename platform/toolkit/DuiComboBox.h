// CDuiComboBox ("combobox"): the drop-down choice box.
// Placeholder of the toolkit core: a panel under this tag. The widgets engineer owns this file
// and its source and replaces both.
#pragma once

#include "platform/toolkit/DuiPanel.h"

class CDuiComboBox : public CDuiPanel {
    DUI_DECLARE_CONTROL_CLASS(CDuiComboBox, L"combobox")
public:
    CDuiComboBox(HWND hWnd, CDuiObject* parent);
};
