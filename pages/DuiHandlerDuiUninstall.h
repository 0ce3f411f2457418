// CDuiHandlerDuiUninstall: the handler of the uninstall page "tab.uninstall": one list of installed programs
// per category tab, and the uninstall button of each row.
#pragma once

#include "platform/toolkit/DuiSystem.h"

class CDuiHandlerDuiUninstall : public CDuiHandler {
 public:
  CDuiHandlerDuiUninstall() = default;
  ~CDuiHandlerDuiUninstall() override = default;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // The operations of the dispatch table, each with the message's arguments.
  LRESULT OnTabSelected(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnUninstallPressed(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  CDlgBase* m_pDlg = nullptr;  // the main dialog
};
