// CDuiTreeCtrl: placeholder panel until the widget lands (owned by the widgets engineer).
#include "platform/toolkit/DuiTreeCtrl.h"

CDuiTreeCtrl::CDuiTreeCtrl(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent)
{
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiTreeCtrl, CDuiPanel)
