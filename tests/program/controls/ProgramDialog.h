// A widget test dialog with the program's controls installed before its toolkit is made, as
// start-up installs them.
#pragma once

#include "WidgetFixture.h"
#include "controls/ControlClassRegistration.h"

namespace programtest {

struct InstalledControls {
  InstalledControls() { InstallProgramControls(); }
};

class ProgramDialog : private InstalledControls, public widgets::DialogFixture {
 public:
  explicit ProgramDialog(const std::wstring& body, int width = 400, int height = 300, bool createWindow = true)
      : widgets::DialogFixture(body, width, height, "<root/>", createWindow) {}
};

}  // namespace programtest
