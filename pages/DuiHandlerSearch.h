// CDuiHandlerSearch: the handler of the search page "tab.search": its result pages, the page
// strip's steps and the buttons of each result row, with the 200 ms download poll. A new search
// is run by the main window (the search box lies outside the page); the two share the search
// text through the title of "gridctrl.search" and the page numbers through the titles of the
// page buttons "11" to "20".
#pragma once

#include "pages/PageStrip.h"
#include "pages/RowDownloads.h"
#include "platform/toolkit/DuiSystem.h"

class CDuiGridCtrl;
class CDuiHandler;
struct SoftQueryResult;

class CDuiHandlerSearch : public CDuiHandler {
 public:
  CDuiHandlerSearch() = default;
  ~CDuiHandlerSearch() override = default;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // The page operations of the dispatch table, each with the message's arguments: 0 when the grid,
  // the pressed control or the query fails. The row buttons are the download list's.
  LRESULT OnNextPageGroup(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPrevPageGroup(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPageButton(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

  UINT GetProgressTimerId() const { return m_downloads.GetProgressTimerId(); }
  size_t GetRunningCount() const { return m_downloads.GetRunning().size(); }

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
  // The page buttons "11" to "20" between "soft.pageupSearch" and "soft.pagedownSearch", found
  // through finder.
  static PageStrip Strip(CDuiHandler* finder);

 private:
  CDuiGridCtrl* GetGrid();

  CDlgBase* m_pDlg = nullptr;         // the main dialog; set by the main window, not used here
  RowDownloads m_downloads{nullptr};  // the row buttons; their installs report to nobody
};
