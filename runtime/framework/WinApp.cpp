// CWinApp: the one application object and the framework's entry.
#include "platform/framework/WinApp.h"

#include <objbase.h>

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const wchar_t* appName) : m_appName(appName) {
  g_app = this;
  m_hInstance = ::GetModuleHandleW(nullptr);
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

int CWinApp::Run() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  m_exitCode = (int)msg.wParam;
  return ExitInstance();
}

void CWinApp::SetRegistryKey(const wchar_t* company) { m_registryKey = company; }

CWinApp* AfxGetApp() { return g_app; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : ::GetModuleHandleW(nullptr); }

void AfxEnableControlContainer() {
  // Apartment-threaded COM on the UI thread; a second call only adds a reference.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

int AfxWinMain(HINSTANCE instance, const wchar_t*, int) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  if (instance) app->m_hInstance = instance;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
