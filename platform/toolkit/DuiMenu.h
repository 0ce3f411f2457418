// CDuiMenu: a popup menu window built from a menu XML file ("menuitem" rows).
// Placeholder of the toolkit core: the widgets engineer owns this file and its source and
// replaces both. The tray icon calls ShowMenuByName for "menu_tray".
#pragma once

#include "platform/toolkit/DlgBase.h"

class CDuiMenu {
public:
    // Opens the menu of that name at a screen point, owned by owner; FALSE when the skin has no
    // such menu (the placeholder always answers FALSE).
    static BOOL ShowMenuByName(const CString& menuName, CPoint ptScreen, CDlgBase* owner);
};
