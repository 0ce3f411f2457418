// CDuiComboBox: placeholder panel until the widget lands (owned by the widgets engineer).
#include "platform/toolkit/DuiComboBox.h"

CDuiComboBox::CDuiComboBox(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent)
{
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiComboBox, CDuiPanel)
