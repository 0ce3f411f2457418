// CDuiHandlerDuiUpdate: the handler of the update page "tab.update": the buttons of the update list's rows
// and the 200 ms download poll.
#pragma once

#include "platform/toolkit/DuiSystem.h"

class CDuiHandlerDuiUpdate : public CDuiHandler {
 public:
  CDuiHandlerDuiUpdate() = default;
  ~CDuiHandlerDuiUpdate() override = default;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // The operations of the dispatch table, each with the message's arguments.
  LRESULT StartDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPauseDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnResumeDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnDeleteDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetupDownloaded(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  CDlgBase* m_pDlg = nullptr;  // the main dialog
};
