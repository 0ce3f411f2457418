// The program's controls in the toolkit: the makers' control classes appended behind the
// toolkit's 34 (records 35 to 37: "mytreectrl", "mygridctrl", "Myedit") and the grid additions
// (row fields, progress band, 48-pixel row icons). InstallProgramControls is called once, before
// the toolkit (DuiSystem) is created, so that the class list is complete before any dialog.
#pragma once

#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiSystem.h"

void InstallProgramControls();

// The registrar DuiSystem::RegisterControlClasses calls after the toolkit's own records.
void RegisterProgramControlClasses(DuiSystem& system);

// The hooks every grid calls for the program's row record and drawing.
const GridProgramHooks& GetGridAdditionHooks();
