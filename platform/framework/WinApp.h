// CWinApp: the application object. The program defines one global object of a class derived
// from it; the framework's entry point (wWinMain in vandrel_framework) calls its InitInstance
// and, when that returns TRUE, its Run; the process then ends through the normal exit path.
#pragma once

#include "platform/framework/String.h"

class CWinApp {
 public:
  explicit CWinApp(const wchar_t* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  // Pumps messages until WM_QUIT; returns ExitInstance's code.
  virtual int Run();
  virtual int ExitInstance() { return m_exitCode; }
  virtual BOOL OnIdle(LONG) { return FALSE; }

  // The registry key under HKEY_CURRENT_USER\Software for the framework's profile functions.
  void SetRegistryKey(const wchar_t* company);
  CString GetRegistryKey() const { return m_registryKey; }

  HINSTANCE m_hInstance = nullptr;
  CString m_appName;
  int m_exitCode = 0;

 private:
  CString m_registryKey;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
// Initialises COM for the UI thread (OLE controls are not hosted).
void AfxEnableControlContainer();
// The framework's entry: used by wWinMain; tests may call it with an application object.
int AfxWinMain(HINSTANCE instance, const wchar_t* commandLine, int showCmd);
