// RowDownloads: the download buttons of a package row, for the pages whose grid rows carry them
// (the catalogue and the search page): one-key setup and update through the download manager
// with a 200 ms progress poll, pause, resume, delete, install when a download ends, install an
// installer already downloaded, open an installed package. The page owns one, hands it the grid
// whose hot row was pressed and forwards its timer ticks. UI thread only.
#pragma once

#include <functional>
#include <list>

#include "pages/SoftDownloadItem.h"
#include "platform/Companion.h"
#include "platform/toolkit/DuiSystem.h"

class CControlBaseFont;
class CDuiGridCtrl;

// ---- the steps that every page's download buttons take alike (the update page's tree rows too)

// The percent of a download's fraction (0 to 1): truncated toward zero, kept within 0..100.
int DownloadPercent(double fraction);
// A row's percentage text: "<percent>%" shown once anything has arrived, hidden before.
void ShowDownloadPercent(CControlBaseFont* text, double fraction, int percent);
// A download task of the installer at url, saved as fileName in the download folder of
// Setting.xml; 0, and a warning, when the download manager refuses it.
int CreateInstallerTask(const CString& url, const CString& fileName);
// The started download on the download page's list from here on: the row's software id, its
// "id_%d_%d" and its texts and images (any row with the fields of GridRowFields' names).
template <class Row>
void ListStartedDownload(int task, const CString& fileName, const CString& softIdText, const CString& rowId,
                         const Row& row) {
  SoftDownloadItem item;
  item.softId = _wtoi(softIdText);
  item.name = fileName.GetString();
  item.taskHandle = task;
  item.iconPath = row.iconPath;
  item.scoreText = row.scoreText;
  item.sizeText = row.sizeText;
  item.description = row.description;
  item.scoreImagePath = row.scoreImagePath;
  item.rowId = rowId;
  g_SoftDownloadList.push_back(item);
}
// Runs the installer of that file name already in the download folder, when it is there; a
// warning when its path does not fit. done: the companion library's completion callback, or null.
void RunDownloadedInstaller(const CString& fileName, CompanionDoneCallback done);
// Runs the installer that a finished download left; FALSE, and a warning, when its path does not
// fit.
BOOL RunFinishedInstaller(const wchar_t* engineFileName, CompanionDoneCallback done);

// One download started on a page and not yet seen finished.
struct RunningDownload {
  int task = 0;   // the download engine's task handle
  CString rowId;  // "id_%d_%d" of the row it was started from
  int softId = 0;
};

// Row action states: the companion library's install states and the page's own 16.
enum TreasuryRowState : int {
  kRowInstalled = 2,        // "OpenSoft"
  kRowUpdatable = 4,        // "UpdateSoft"
  kRowNotInstalled = 8,     // "SetupSoft"
  kRowInstallerReady = 16,  // "Setup": the installer already lies in the download folder
};

// The cell of a row that holds its buttons and its percentage text.
constexpr int kRowActionColumn = 4;

// Places of the controls in a row's last cell, in the order the row build adds them.
enum TreasuryRowControl : int {
  kRowAction = 0,
  kRowResume = 1,   // "StartUpdate"
  kRowDelete = 2,   // "DelUpdate"
  kRowPause = 3,    // "PauseUpdate"
  kRowSetup = 4,    // "Setup" of a finished download
  kRowPercent = 5,  // the percentage text
};

class RowDownloads {
 public:
  // installDone: the companion library's completion callback of the installs started here; may be
  // null.
  explicit RowDownloads(CompanionDoneCallback installDone) : m_installDone(installDone) {}

  // The row buttons' presses (MSG_BUTTON_DOWN): "SetupSoft" and "UpdateSoft" start, "PauseUpdate"
  // pauses, "StartUpdate" resumes, "DelUpdate" deletes, "OpenSoft" opens, "Setup" installs. TRUE
  // when the message was one of them (the page's answer is then 1); the grid is asked for only then.
  BOOL OnRowButton(const CString& name, UINT msg, const std::function<CDuiGridCtrl*()>& gridOf);

  // Each acts on the grid's hot row; nothing without the grid, the row or its fields.
  // The row's installer into the download folder, the row to its downloading buttons.
  void Start(CDuiGridCtrl* grid);
  // The row's task stops (pause) or goes on; the other of the two buttons is offered. The
  // manager's answer is not waited for: a refused pause or resume still switches the buttons.
  void PauseOrResume(CDuiGridCtrl* grid, BOOL pause);
  // The task and its temporary file go; the row shows its action button again. The entry stays
  // and is polled on.
  void Delete(CDuiGridCtrl* grid);
  // The installed package starts.
  void Open(CDuiGridCtrl* grid);
  // The installer already in the download folder runs.
  void SetupDownloaded(CDuiGridCtrl* grid);
  // TRUE for the tick of the progress poll, once it runs.
  bool IsProgressTimer(UINT timerId) const { return timerId != 0 && timerId == m_progressTimerId; }
  // One progress tick over the grid's rows: percentages, failures, and at most one finished
  // download's install.
  void Poll(CDuiGridCtrl* grid);

  // The engine state of the first running download of the software; 7 when none is listed.
  int GetStateBySoftId(int softId) const;
  UINT GetProgressTimerId() const { return m_progressTimerId; }
  const std::list<RunningDownload>& GetRunning() const { return m_running; }

  // A control of the row's last cell by its place; null when missing.
  static CControlBase* GetRowControl(CDuiGridCtrl* grid, int row, TreasuryRowControl place);
  static void ShowRowControl(CDuiGridCtrl* grid, int row, TreasuryRowControl place, BOOL show);
  // The row back to its action button after a download that could not go on, with a short note.
  static void ShowRowFailure(CDuiGridCtrl* grid, int row, const wchar_t* note);

 private:
  CompanionDoneCallback m_installDone = nullptr;
  UINT m_progressTimerId = 0;  // the 200 ms progress poll; 0 until the first download starts
  std::list<RunningDownload> m_running;
};
