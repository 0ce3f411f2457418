// Vandrel.exe: opens the log and shows the program's window until it is closed.
#include <windows.h>

#include <clocale>

#include "platform/OrvLog.h"

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  setlocale(LC_ALL, "");
  InitLog("log\\Vandrel.log", "Vandrel", 0);
  Trace("Vandrel", "[%s(%d)] ======>CVandrelApp::InitInstance[%d]", __FILE__, __LINE__, GetTickCount());
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"VandrelMain";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, L"VandrelMain", L"Vandrel", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 960, 640, nullptr, nullptr, instance, nullptr);
  ShowWindow(hwnd, show);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
