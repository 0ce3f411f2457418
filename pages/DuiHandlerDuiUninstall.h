// CDuiHandlerDuiUninstall: the handler of the uninstall page "tab.uninstall": one list of installed programs
// per category tab, and the uninstall button of each row.
#pragma once

#include "platform/toolkit/DuiSystem.h"

class CDuiGridCtrl;
struct InstalledSoftRecord;
struct SoftRecord;

class CDuiHandlerDuiUninstall : public CDuiHandler {
 public:
  // Made on the UI thread (by the main window's OnInit): the end of an uninstall, reported on
  // the companion library's thread, is handed back to it through a window of that thread.
  CDuiHandlerDuiUninstall();
  ~CDuiHandlerDuiUninstall() override;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // The grid of the tab at that index filled from a new query: the first tab from the list of
  // installed programs, the others from the catalogue's installed packages of their category.
  // Returns 1.
  int FillTab(int tabIndex);
  // Asks the companion library to uninstall the package of the row under the mouse. Returns 1.
  int UninstallHotRow();
  // After an uninstall has ended: the installed counts of the tabs again, then the selected tab.
  void RefillAfterUninstall();
  // The grid of the selected tab; null when the strip, the selection, its page or a grid is missing.
  CDuiGridCtrl* GetCurrentGrid();
  // The first direct child of the page whose class answers "gridctrl"; null for a null page.
  static CDuiGridCtrl* FindGridInPage(CControlBase* page);

  // The operations of the dispatch table, each with the message's arguments.
  LRESULT OnTabSelected(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnUninstallPressed(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  void AddInstalledRow(CDuiGridCtrl* grid, const InstalledSoftRecord& record, int index);
  void AddPackageRow(CDuiGridCtrl* grid, const SoftRecord& record);
  // The score image into column 2 and the uninstall button into column 4 of the row.
  void AddRowControls(CDuiGridCtrl* grid, int row, const CString& scoreImage);
  static LRESULT CALLBACK RefillWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  CDlgBase* m_pDlg = nullptr;      // the main dialog; set by the main window, not used here
  HWND m_hRefillWindow = nullptr;  // message-only window of the UI thread
};

// The companion library's completion callback of the uninstalls started here. It runs on the
// library's worker thread and only hands the refill to the UI thread. Returns 0.
int __cdecl OnUninstallDone(int exitCode);
