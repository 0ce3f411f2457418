// CDuiHandlerMain: the handler of the main dialog "dlg_main". It creates and binds the six page
// handlers, polls the companion library until its data is ready and then fills the category
// strips, reacts to page switches, opens the settings, suggestion and login dialogs and brings
// the window to the front when a second instance hands over. It also answers the home page's
// scripts (DuiHandlerMainScript.cpp).
#pragma once

#include "pages/SoftDownloadItem.h"
#include "platform/toolkit/DuiSystem.h"

class CDuiGridCtrl;

class CDuiHandlerMain : public CDuiHandler {
 public:
  CDuiHandlerMain();
  ~CDuiHandlerMain() override;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }
  CDlgBase* GetDialog() const { return m_pDlg; }
  UINT GetPollTimerId() const { return m_uTimerId; }
  CRITICAL_SECTION* GetListLock() { return &m_csList; }

  void FillCatalogueTabs(CDlgBase* dlg);
  void FillUninstallTabs(CDlgBase* dlg);
  void ShowHomePage(CDlgBase* dlg);
  // The update page's tree "treectrl_update": one row per package with an update under its
  // group row (pre-releases, then releases), and the page's summary "update.dsc".
  void FillUpdateTree(CDlgBase* dlg);
  CDuiGridCtrl* GetUninstallGrid();
  // The first child of the page whose class answers "gridctrl"; null when none.
  static CDuiGridCtrl* FindGridInPage(CControlBase* page);

  // Operations of the dispatch table, each with the message's arguments.
  LRESULT ActivateMainWindow(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSkinWindow(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OpenSettingsDialog(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OpenSuggestDialog(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT ShowLoginDialog(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMainTabChanged(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSearch(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseOver(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT ReloadHomePage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSearchPageButton(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  // The search page's strip for a new search's total: pages 1 to 10 at most, the move buttons
  // as the total needs them.
  void ResetSearchPageButtons(int total);

  // The web view's script functions "CheckSoftStat", "DownLoadSoft" and "ChangeSoftState",
  // offered to the pages the web view trusts (the site's and the application's own).
  static void BindScriptFunctions();
  // One code for a package: 1 installed, 2 update available, and for a package that is not
  // installed the state of its first listed download (0 none, 3 downloading, 4 stopped,
  // 5 finished, 6 failed).
  int GetSoftStateCode(int softId);
  // A download asked for by a page: listed and started unless the package is listed already;
  // an installer already in the download folder with the expected MD5 is listed without a task.
  void StartWebDownload(SoftDownloadItem item);
  // Opens an installed package, or runs the installer of a finished download.
  void ChangeSoftState(int softId);

  // Opens a modal dialog of the skin with its handler bound to the dialog's root, runs it and
  // removes it. The handler is the toolkit's from then on. 0 (and the handler deleted) when
  // the skin has no such dialog.
  static int RunModalDialog(const wchar_t* dlgName, CDuiObject* parent, CDuiHandler* handler,
                            void (*setDialog)(CDuiHandler*, CDlgBase*));

 private:
  // Category kind 1 (catalogue) or 4 (installed programs) into a strip from a tab template.
  void LoadCategoryTabs(CControlBase* strip, int kind, const wchar_t* templateName);
  void RebuildUninstallTabs(CDlgBase* dlg);
  void DeleteAllUninstallTabs();
  // The login dialog runs on the UI thread: the tray's events arrive on the task thread.
  static LRESULT CALLBACK UiWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  CDlgBase* m_pDlg = nullptr;  // "dlg_main", set by start-up before the window exists
  UINT m_uTimerId = 0;         // the 100 ms poll of the companion library's load flags
  int m_nFillFlags = 0;        // bit 0: the first data fill is done
  CRITICAL_SECTION m_csList;   // guards g_SoftDownloadList in the script functions
  HWND m_hUiWindow = nullptr;  // message-only window of the UI thread
};
