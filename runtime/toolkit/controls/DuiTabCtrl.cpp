// CDuiTabCtrl: placeholder panel until the widget lands (owned by the widgets engineer).
#include "platform/toolkit/DuiTabCtrl.h"

CDuiTabCtrl::CDuiTabCtrl(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent)
{
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiTabCtrl, CDuiPanel)
