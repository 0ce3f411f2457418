// CDuiListCtrl: placeholder panel until the widget lands (owned by the widgets engineer).
#include "platform/toolkit/DuiListCtrl.h"

CDuiListCtrl::CDuiListCtrl(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent)
{
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiListCtrl, CDuiPanel)
