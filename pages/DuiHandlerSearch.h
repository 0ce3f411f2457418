// CDuiHandlerSearch: the handler of the search page "tab.search": its result pages, the page
// strip's steps and the buttons of each result row, with the 200 ms download poll. A new search
// is run by the main window (the search box lies outside the page); the two share the search
// text through the title of "gridctrl.search" and the page numbers through the titles of the
// page buttons "11" to "20".
#pragma once

#include <list>

#include "platform/toolkit/DuiSystem.h"

class CDuiGridCtrl;
class CDuiHandler;
struct GridRow;
struct GridRowFields;
struct SoftQueryResult;

class CDuiHandlerSearch : public CDuiHandler {
 public:
  CDuiHandlerSearch() = default;
  ~CDuiHandlerSearch() override = default;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // The operations of the dispatch table, each with the message's arguments. The row operations
  // return 1; the page operations 0 when the grid, the pressed control or the query fails.
  LRESULT StartDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnOpenSoft(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnSetupDownloaded(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPauseDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnResumeDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnDeleteDownload(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnNextPageGroup(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPrevPageGroup(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPageButton(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

  UINT GetProgressTimerId() const { return m_progressTimerId; }
  size_t GetRunningCount() const { return m_runningDownloads.size(); }

  // Shared with the main window's new search.
  // The keyword query from a first index: 20 wanted, of the catalogue. The text is cut to 259
  // characters, never between the two halves of a surrogate pair. The query's result.
  static int QuerySearchPage(const CString& text, int first, SoftQueryResult* result);
  // The header "搜索结果 共为您找到<total>款<text>软件" with the total drawn in green; nothing
  // without the control.
  static void WriteHeader(CDuiHandler* finder, int total, const CString& text);
  // Rows of at most the first 20 records, the grid redrawn.
  static void FillRows(CDuiGridCtrl* grid, const SoftQueryResult& result);
  // The text cut as the query field takes it.
  static CString CutSearchText(const CString& text);

 private:
  struct RunningDownload {
    int task = 0;   // the download engine's task handle
    CString rowId;  // "id_%d_%d" of the row it was started from
  };
  struct PressedRow {
    CDuiGridCtrl* grid = nullptr;
    int index = -1;
    GridRow* row = nullptr;
    GridRowFields* fields = nullptr;
  };
  // FALSE when the grid or the hot row is missing.
  BOOL GetPressedRow(PressedRow& pressed);
  CDuiGridCtrl* GetGrid();
  void PauseOrResume(BOOL pause);
  // The row back to its action button with a short note, after a download that cannot go on.
  void ShowRowFailure(CDuiGridCtrl* grid, int row, const wchar_t* note);

  CDlgBase* m_pDlg = nullptr;  // the main dialog; set by the main window, not used here
  UINT m_progressTimerId = 0;  // the 200 ms progress poll; 0 until the first download starts
  std::list<RunningDownload> m_runningDownloads;
};

// Appends a download started from a search row to the global download list. 1.
int AddSearchDownloadItem(int task, CString fileName, GridRow* row);
