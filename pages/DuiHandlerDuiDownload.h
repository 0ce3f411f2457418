// CDuiHandlerDuiDownload: the handler of the download list page "tab.download": all, running and finished
// downloads on three tabs, the settings dialog, clearing the list and the download folder.
#pragma once

#include <list>

#include "pages/SoftDownloadItem.h"
#include "platform/toolkit/DuiSystem.h"

class CDuiGridCtrl;

// A callback interface of the download list page; nothing in the program calls it.
class TestCallBack {
 public:
  virtual ~TestCallBack() = default;
  virtual void Test() = 0;
};

class CDuiHandlerDuiDownload : public CDuiHandler, public TestCallBack {
 public:
  CDuiHandlerDuiDownload() = default;
  ~CDuiHandlerDuiDownload() override = default;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The 200 ms progress tick: tab titles, at most one move between the lists, progress of the
  // current grid.
  void OnTimer(UINT timerId, CString timerName) override;
  void Test() override;  // writes "Test===" to the standard output

  void SetDialog(CDlgBase* dlg) { m_mainDialog = dlg; }

  // Rebuilds the grid of the tab at that index from its list; starts the progress timer once
  // g_SoftDownloadList holds a download. Returns 1.
  int FillTab(int tabIndex);
  // The grid of the selected tab of "tabctrl.download"; null when any step to it is missing.
  CDuiGridCtrl* GetCurrentGrid();
  // The first direct child of the page whose class answers "gridctrl"; null for a null page.
  static CDuiGridCtrl* FindGridInPage(CControlBase* page);

  // The operations of the dispatch table, each with the message's arguments.
  LRESULT OnTabSelected(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OpenSettingDialog(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT ClearCurrentList(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OpenDownloadFolder(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

  UINT GetProgressTimerId() const { return m_progressTimerId; }
  const std::list<SoftDownloadItem>& GetDownloadingList() const { return m_downloadingList; }
  const std::list<SoftDownloadItem>& GetCompletedList() const { return m_completedList; }

  // The id of the download's rows in this page's grids: the starting page's row id, or for a
  // web-started download (which has none) "web_%d" with its software id, and "web_%d_%d" with
  // the count for the second and later web downloads of one software id.
  static CString RowIdOf(const SoftDownloadItem& item, int webOccurrence);

 private:
  // Calls f(record, row id) for every record of g_SoftDownloadList, from the front.
  template <class F>
  static void ForEachListed(F f);
  void FillGrid(CDuiGridCtrl* grid, const std::list<SoftDownloadItem>& source, bool checkBox, bool statusText);
  void SetTabTitles();
  // One move between the page's lists at most; true when one was made.
  bool MoveOne();
  void ShowProgress();

  CDlgBase* m_mainDialog = nullptr;               // the main dialog, parent of the settings dialog
  UINT m_progressTimerId = 0;                     // 0 until the first fill that finds a download
  std::list<SoftDownloadItem> m_downloadingList;  // seen in state 3, until seen in state 4
  std::list<SoftDownloadItem> m_completedList;    // seen in state 4, one per software id
};
