// CDuiHandlerSearch: the handler of the search page "tab.search": its result pages and the buttons of
// each result row, with the 200 ms download poll.
#pragma once

#include "platform/toolkit/DuiSystem.h"

class CDuiHandlerSearch : public CDuiHandler {
 public:
  CDuiHandlerSearch() = default;
  ~CDuiHandlerSearch() override = default;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // The operations of the dispatch table, each with the message's arguments.
  LRESULT StartDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnOpenSoft(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetupDownloaded(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPauseDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnResumeDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnDeleteDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnNextPageGroup(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPrevPageGroup(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPageButton(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  CDlgBase* m_pDlg = nullptr;  // the main dialog
};
