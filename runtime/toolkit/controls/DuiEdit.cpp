// CDuiEdit: placeholder panel until the widget lands (owned by the widgets engineer).
#include "platform/toolkit/DuiEdit.h"

CDuiEdit::CDuiEdit(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent)
{
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiEdit, CDuiPanel)
