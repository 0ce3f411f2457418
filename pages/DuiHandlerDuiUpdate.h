// CDuiHandlerDuiUpdate: the handler of the update page "tab.update": the buttons of the update
// list's rows (one-key update, pause, resume, delete, run the downloaded installer) and the
// 200 ms poll that shows each download's progress and installs it when it ends.
#pragma once

#include <list>

#include "platform/toolkit/DuiSystem.h"

class CDuiMyTreeCtrl;
struct MyTreeNode;

class CDuiHandlerDuiUpdate : public CDuiHandler {
 public:
  // One download started on this page and not yet seen finished.
  struct RunningDownload {
    int task = 0;    // the download engine's task handle
    CString nodeId;  // "id_%d_%d" of the row it was started from
  };

  CDuiHandlerDuiUpdate() = default;
  ~CDuiHandlerDuiUpdate() override = default;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // The operations of the dispatch table, each with the message's arguments; each returns 1.
  LRESULT StartDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPauseDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnResumeDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnDeleteDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetupDownloaded(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

  UINT GetProgressTimerId() const { return m_progressTimerId; }
  const std::list<RunningDownload>& GetRunningDownloads() const { return m_runningDownloads; }

 private:
  // The tree and the node of the row under the mouse; FALSE when either is missing.
  BOOL GetPressedNode(CDuiMyTreeCtrl*& tree, MyTreeNode*& node, int& row);
  // The pressed row's task stops (pause) or goes on, and the other of the two buttons is offered.
  void PauseOrResume(BOOL pause);
  // The row back to its one-key button after a download that cannot go on, with a short note.
  static void ShowRowFailure(CDuiMyTreeCtrl* tree, MyTreeNode* node, const wchar_t* note);

  CDlgBase* m_pDlg = nullptr;  // the main dialog; set by the main window, not used here
  UINT m_progressTimerId = 0;  // the 200 ms progress poll; 0 until the first download starts
  std::list<RunningDownload> m_runningDownloads;
};
