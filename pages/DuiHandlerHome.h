// CDuiHandlerHome: the handler of the home page "tab.home", whose web view shows a local
// loading page and then, once that has loaded, the site's home page; its back button goes back
// one page.
#pragma once

#include "platform/toolkit/DuiSystem.h"

class CDuiHandlerHome : public CDuiHandler {
 public:
  CDuiHandlerHome();
  ~CDuiHandlerHome() override = default;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }
  UINT GetTimerId() const { return m_uTimerId; }

  // "button.back" click: back one page in the web view.
  LRESULT OnBack(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  CDlgBase* m_pDlg = nullptr;   // the main window's dialog; not read here
  UINT m_uReservedTimerId = 0;  // a tick with this id is ignored
  int m_nReserved = 0;
  UINT m_uTimerId = 0;  // the 100 ms timer that waits for the loading page
};
