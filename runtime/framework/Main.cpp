// The program entry of a framework application: runs the global application object.
// Linked into Vandrel.exe through the object library vandrel_framework_main.
#include "platform/ThreadStack.h"
#include "platform/framework/WinApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCmd) {
  vandrel::ReleaseUnusedStack();
  return AfxWinMain(instance, commandLine, showCmd);
}
