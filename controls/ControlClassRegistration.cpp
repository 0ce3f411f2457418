// The makers' control classes, in list order after the toolkit's 34. None has a shutdown
// function; "wkeview", appended at start-up, comes after them.
#include "controls/ControlClassRegistration.h"

#include "controls/DuiMyEdit.h"
#include "controls/DuiMyGridCtrl.h"
#include "controls/DuiMyTreeCtrl.h"

namespace {

template <class Control>
ControlClassInfo* MakeClassRecord() {
  return new ControlClassInfo{&Control::ClassTag, &Control::CreateByTag, nullptr};
}

}  // namespace

void RegisterProgramControlClasses(DuiSystem& system) {
  system.AddControlClass(MakeClassRecord<CDuiMyTreeCtrl>());  // 35 "mytreectrl"
  system.AddControlClass(MakeClassRecord<CDuiMyGridCtrl>());  // 36 "mygridctrl"
  system.AddControlClass(MakeClassRecord<CDuiMyEdit>());      // 37 "Myedit"
}

void InstallProgramControls() {
  DuiSystem::SetProgramControlClasses(&RegisterProgramControlClasses);
  CDuiGridCtrl::SetProgramHooks(&GetGridAdditionHooks());
}
