// CDuiMenu: placeholder until the menu widget lands (owned by the widgets engineer).
#include "platform/toolkit/DuiMenu.h"

BOOL CDuiMenu::ShowMenuByName(const CString&, CPoint, CDlgBase*)
{
    return FALSE;
}
