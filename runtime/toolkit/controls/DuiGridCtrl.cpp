// CDuiGridCtrl: placeholder panel until the widget lands (owned by the widgets engineer).
#include "platform/toolkit/DuiGridCtrl.h"

CDuiGridCtrl::CDuiGridCtrl(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent)
{
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiGridCtrl, CDuiPanel)
