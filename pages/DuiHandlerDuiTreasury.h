// CDuiHandlerDuiTreasury: the handler of the catalogue page "tab.treasury": the category strip, the
// sort order, twenty packages a page with the page buttons, and the buttons of each package row:
// one-key setup and update through the download manager with a 200 ms progress poll, pause,
// resume, delete, install when a download ends, open an installed package.
#pragma once

#include <map>

#include "pages/PageStrip.h"
#include "pages/RowDownloads.h"
#include "platform/toolkit/DuiSystem.h"

class CDuiGridCtrl;
struct SoftRecord;
struct TabItem;

// The companion library's completion callback of installs started here. It runs on the
// library's worker thread, so it only hands the reload to the UI thread. Returns 0.
int __cdecl OnTreasuryInstallDone(int result);

class CDuiHandlerDuiTreasury : public CDuiHandler {
 public:
  CDuiHandlerDuiTreasury();
  ~CDuiHandlerDuiTreasury() override;
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT timerId, CString timerName) override;

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // The page operations of the dispatch table, each with the message's arguments. Each returns 1,
  // except OnPageButton: 0 when the pressed button is not found. The row buttons are the download
  // list's.
  LRESULT OnSortChanged(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnCategorySelected(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnCategoryStripNext(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnCategoryStripPrev(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnNextPageGroup(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPrevPageGroup(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnPageButton(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

  // The first page of the selected category again (a new sort order, an install that ended).
  void ReloadFirstPage();
  // The page buttons for the category's package count: the first group, titled from 1.
  void ResetPageButtons(TabItem* item);
  // The selected category's grid; null when the strip, the selection, its page or a grid is missing.
  CDuiGridCtrl* GetCurrentGrid();
  // The first direct child of the page whose class answers "gridctrl"; null for a null page.
  static CDuiGridCtrl* FindGridInPage(CControlBase* page);
  // The engine state of the first running download of the software; 7 when none is listed.
  int GetDownloadStateBySoftId(int softId) const { return m_downloads.GetStateBySoftId(softId); }
  // The score image of a row: one frame, named "Point", placed in column 2 of the row.
  static void PlaceScoreImage(CControlBase* image, CDuiGridCtrl* grid, CString& scoreImagePath, int band, int row);

  // When a row turns to "Setup" because its installer is already downloaded.
  enum class SetupRule {
    kUnlessInstalled,  // installer present and the package neither installed nor updatable
    kWhenPresent,      // installer present, whatever the install state
  };
  // How a row looks: the catalogue's, or the search page's (score band images, and no action
  // button for a state the page does not know).
  enum class RowLook { kCatalogue, kSearch };
  // What the rows of one fill look up alike.
  struct RowFolders {
    CString module;                 // the executable's folder, without its trailing backslash
    CString downloads;              // the download folder of Setting.xml
    std::map<CString, bool> icons;  // icon paths tested so far: many packages share one icon
  };
  // Row index of the grid from the record: icon, name and description, size, score image and
  // text, the action button by state and the hidden download controls, the row's fields.
  static void BuildRow(CDuiGridCtrl* grid, const SoftRecord& record, int index, SetupRule rule, RowFolders& folders,
                       RowLook look = RowLook::kCatalogue);
  // The folders a fill looks in, read once per fill.
  static RowFolders ReadRowFolders();

  int GetSortOrder() const { return m_sortOrder; }
  UINT GetProgressTimerId() const { return m_downloads.GetProgressTimerId(); }
  const std::list<RunningDownload>& GetRunningDownloads() const { return m_downloads.GetRunning(); }

 private:
  enum class FillKind { kCategorySelected, kPageButton, kReload };

  // One page of a category into the current grid; the three fills differ as FillKind says.
  LRESULT FillPage(FillKind kind, WPARAM tabIndex, const CString& buttonName);
  // The page buttons "1" to "10" between "soft.pageup" and "soft.pagedown".
  PageStrip Strip();

  CDlgBase* m_pDlg = nullptr;                        // the main dialog; set by the main window, not used here
  int m_sortOrder = 1;                               // sort code of every catalogue query: 1, 2 or 4
  RowDownloads m_downloads{&OnTreasuryInstallDone};  // the row buttons; an install's end reloads
};

// The catalogue page, for the install-done callback; null while there is none.
extern CDuiHandlerDuiTreasury* g_TreasuryHandler;
