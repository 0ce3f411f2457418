// CDuiHandlerSetting: the handler of the settings dialog "dlg_setting", where the user sees,
// picks and saves the download folder.
#pragma once

#include "platform/toolkit/DuiSystem.h"
#include "src/SmallWString.h"

class CDuiHandlerSetting : public CDuiHandler {
 public:
  CDuiHandlerSetting() = default;
  ~CDuiHandlerSetting() override = default;
  BOOL OnInit() override { return TRUE; }
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT /*timerId*/, CString /*timerName*/) override {}

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

 private:
  CDlgBase* m_pDlg = nullptr;
};

// The folder that the settings dialog's folder browser preselects; process-wide, kept across
// openings of the dialog (defined with the program's other globals).
extern CSmallWString g_SettingBrowseFolder;
