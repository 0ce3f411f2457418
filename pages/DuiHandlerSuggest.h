// CDuiHandlerSuggest: the handler of the suggestion dialog "dlg_suggest", which sends the user's
// suggestion and contact to the site.
#pragma once

#include "platform/toolkit/DuiSystem.h"

class CDuiHandlerSuggest : public CDuiHandler {
 public:
  CDuiHandlerSuggest() = default;
  ~CDuiHandlerSuggest() override = default;
  BOOL OnInit() override { return TRUE; }
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT /*timerId*/, CString /*timerName*/) override {}

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

 private:
  CDlgBase* m_pDlg = nullptr;
};
