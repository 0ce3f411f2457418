// CDuiHandlerDuiDownload: the handler of the download list page "tab.download": all, running and finished
// downloads on three tabs, the settings dialog, clearing the list and the download folder.
#pragma once

#include "platform/toolkit/DuiSystem.h"

class CDuiHandlerDuiDownload : public CDuiHandler {
 public:
  CDuiHandlerDuiDownload() = default;
  ~CDuiHandlerDuiDownload() override = default;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // The operations of the dispatch table, each with the message's arguments.
  LRESULT OnTabSelected(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OpenSettingDialog(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT ClearCurrentList(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OpenDownloadFolder(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  CDlgBase* m_pDlg = nullptr;  // the main dialog
};
