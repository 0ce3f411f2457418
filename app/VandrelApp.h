// CVandrelApp: the application object. Its InitInstance does the whole of the program's
// start-up, runs the main dialog's loop and then shuts down, returning FALSE so that the
// framework ends the process through its usual exit path.
#pragma once

#include "platform/framework/WinApp.h"

class CVandrelApp : public CWinApp {
 public:
  CVandrelApp() = default;
  BOOL InitInstance() override;
};

extern CVandrelApp theApp;
