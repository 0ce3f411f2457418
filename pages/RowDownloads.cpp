// RowDownloads: the package rows' download buttons, shared by the catalogue and the search page.
#include "pages/RowDownloads.h"

#include "controls/GridRowFields.h"
#include "download/DownManager.h"
#include "pages/InstallerPath.h"
#include "platform/Companion.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "src/OtherFun.h"

namespace {

// Carries a package row from its button press through the download to the start of its installer.
// OnRowButton picks the operation, which finds the row through the grid's hot row; Start creates
// the task, records it in m_running and sets up the timer. Poll then walks m_running, copies each
// task's progress into its row, and removes tasks that failed or finished. Entries refer to rows
// by id, not by index or pointer, so they outlast a change of the grid's contents.
constexpr UINT kProgressInterval = 200;
// Answered by GetStateBySoftId when m_running has no entry for the software.
constexpr int kNoRunningDownload = 7;
constexpr const wchar_t* kPathTooLong = L"安装程序路径超过260个字符，没有运行";

// The row whose button was pressed: the grid's hot row.
struct PressedRow {
  CDuiGridCtrl* grid = nullptr;
  int index = -1;
  GridRow* row = nullptr;
  GridRowFields* fields = nullptr;
};

// FALSE when the grid or the row is missing.
BOOL GetPressedRow(CDuiGridCtrl* grid, PressedRow& pressed) {
  pressed.grid = grid;
  if (!grid) return FALSE;
  // Taken at the moment of the press; the operations use this index throughout instead of asking
  // again.
  pressed.index = grid->GetHotRow();
  pressed.row = grid->GetRowRecord(pressed.index);
  pressed.fields = GetGridRowFields(pressed.row);
  return pressed.row != nullptr && pressed.fields != nullptr;
}

// The installer's file name of the row: from its download address and its name cell.
CString RowFileName(const PressedRow& pressed) {
  // The name cell is column 0. Start and SetupDownloaded both build the name here, so the
  // installer is looked for under the name its download was given.
  GridItem* nameCell = pressed.grid->GetItemRecord(pressed.index, 0);
  return BuildDownloadFileName(pressed.fields->downloadUrl, nameCell ? nameCell->strTitle : CString());
}

}  // namespace

int DownloadPercent(double fraction) {
  if (!(fraction > 0)) return 0;  // also a fraction that is not a number
  if (fraction >= 1) return 100;
  // Cuts rather than rounds, so 0.999 shows 99 and 100 appears only once the fraction reaches 1.
  return static_cast<int>(fraction * 100.0);
}

void ShowDownloadPercent(CControlBaseFont* text, double fraction, int percent) {
  if (!text) return;
  // Exactly zero hides the text; a small start such as 0.004 is already shown, as "0%".
  if (fraction != 0) {
    CString title;
    // The percent sign goes in as an argument, so it is not read as part of the format.
    title.Format(L"%d%s", percent, L"%");
    text->SetTitle(title);
  }
  text->SetHidden(fraction == 0);
}

int CreateInstallerTask(const CString& url, const CString& fileName) {
  char narrowUrl[MAX_PATH] = {};
  WideToMultiByteBuf(url, narrowUrl, sizeof(narrowUrl), CP_ACP);
  char narrowName[MAX_PATH] = {};
  WideToMultiByteBuf(fileName, narrowName, sizeof(narrowName), CP_ACP);
  // Held in a named string because the pointer from c_str() must stay valid during the call below.
  const std::string folder = WideToMultiByteString(ReadSettingDownLoadPath(), CP_ACP);
  const int task = g_DownManager.CreateTaskA(narrowUrl, narrowName, folder.c_str());
  if (task == 0) Warn("Vandrel", "[%s(%d)] %S %S", __FILE__, __LINE__, L"创建下载任务失败", url.GetString());
  return task;
}

void RunDownloadedInstaller(const CString& fileName, CompanionDoneCallback done) {
  CString path;
  if (!MakeDownloadedInstallerPath(fileName, path)) {
    Warn("Vandrel", "[%s(%d)] %S %S", __FILE__, __LINE__, kPathTooLong, fileName.GetString());
    return;
  }
  // A file that is not there ends the call quietly, without a log line.
  if (LocalFileExists(path)) CompanionLibrary::Get().RunInstaller(path, 0, done);
}

BOOL RunFinishedInstaller(const wchar_t* engineFileName, CompanionDoneCallback done) {
  CString path;
  if (!MakeFinishedInstallerPath(engineFileName, path)) {
    Warn("Vandrel", "[%s(%d)] %S %S", __FILE__, __LINE__, kPathTooLong, engineFileName);
    return FALSE;
  }
  CompanionLibrary::Get().RunInstaller(path, 0, done);
  // TRUE says that the path could be built and was handed over, not that the installer succeeded.
  return TRUE;
}

BOOL RowDownloads::OnRowButton(const CString& name, UINT msg, const std::function<CDuiGridCtrl*()>& gridOf) {
  // Only the press counts. The grid is fetched through gridOf after a name has matched, so other
  // messages cost no lookup.
  if (msg != MSG_BUTTON_DOWN) return FALSE;
  if (name == L"SetupSoft" || name == L"UpdateSoft")
    Start(gridOf());
  else if (name == L"PauseUpdate")
    PauseOrResume(gridOf(), TRUE);
  else if (name == L"StartUpdate")
    PauseOrResume(gridOf(), FALSE);
  else if (name == L"DelUpdate")
    Delete(gridOf());
  else if (name == L"OpenSoft")
    Open(gridOf());
  else if (name == L"Setup")
    SetupDownloaded(gridOf());
  else
    return FALSE;
  // The press is taken as handled even when the grid or row was missing and the operation did
  // nothing.
  return TRUE;
}

CControlBase* RowDownloads::GetRowControl(CDuiGridCtrl* grid, int row, TreasuryRowControl place) {
  // A null grid gives null here, which lets callers test the control alone.
  return grid ? grid->GetSubItemControl(row, kRowActionColumn, place) : nullptr;
}

void RowDownloads::ShowRowControl(CDuiGridCtrl* grid, int row, TreasuryRowControl place, BOOL show) {
  if (CControlBase* control = GetRowControl(grid, row, place)) control->SetHidden(!show);
}

void RowDownloads::ShowRowFailure(CDuiGridCtrl* grid, int row, const wchar_t* note) {
  // Brings the row back to its starting look, with the note in place of the percentage. The grid
  // must not be null, as it is redrawn at the end.
  for (TreasuryRowControl place : {kRowResume, kRowDelete, kRowPause, kRowSetup})
    ShowRowControl(grid, row, place, FALSE);
  ShowRowControl(grid, row, kRowAction, TRUE);
  if (auto* text = dynamic_cast<CControlBaseFont*>(GetRowControl(grid, row, kRowPercent))) {
    text->SetTitle(note);
    text->SetHidden(FALSE);
  }
  grid->UpdateControl(TRUE, FALSE);
}

void RowDownloads::Start(CDuiGridCtrl* gridCtrl) {
  PressedRow pressed;
  if (!GetPressedRow(gridCtrl, pressed)) return;
  // The names are bound to the members of pressed, not to copies, so RowFileName(pressed) sees the
  // same row.
  auto& [grid, index, row, fields] = pressed;
  // The buttons change before the task is created; ShowRowFailure undoes this if creation fails. A
  // row without an action control still downloads.
  if (CControlBase* action = GetRowControl(grid, index, kRowAction)) {
    action->SetHidden(TRUE);
    ShowRowControl(grid, index, kRowPause, TRUE);
    ShowRowControl(grid, index, kRowDelete, TRUE);
  }
  const CString fileName = RowFileName(pressed);
  const int task = CreateInstallerTask(fields->downloadUrl, fileName);
  if (task == 0) {
    // Nothing would ever move in a row left downloading: it goes back to its button instead.
    ShowRowFailure(grid, index, L"下载失败");
    return;
  }
  grid->SetRowTaskId(task, index);
  // The row id is what Poll finds the row by, and the software id is what GetStateBySoftId
  // searches for.
  m_running.push_back({task, row->strId, _wtoi(fields->softIdText)});
  ListStartedDownload(task, fileName, fields->softIdText, row->strId, *fields);

  // One timer serves all downloads: a second start finds the id set and adds none.
  if (m_progressTimerId == 0) m_progressTimerId = DuiSystem::AddTimer(kProgressInterval, L"", TRUE);
}

void RowDownloads::PauseOrResume(CDuiGridCtrl* gridCtrl, BOOL pause) {
  PressedRow pressed;
  if (!GetPressedRow(gridCtrl, pressed)) return;
  auto& [grid, index, row, fields] = pressed;
  if (pause)
    g_DownManager.StopTask(fields->taskId);
  else
    g_DownManager.StartTask(fields->taskId);
  // Pause and resume take each other's place, so one of the two is on offer. The swap is skipped
  // when the row lacks the pressed button.
  if (CControlBase* button = GetRowControl(grid, index, pause ? kRowPause : kRowResume)) {
    button->SetHidden(TRUE);
    ShowRowControl(grid, index, pause ? kRowResume : kRowPause, TRUE);
  }
}

void RowDownloads::Delete(CDuiGridCtrl* gridCtrl) {
  PressedRow pressed;
  if (!GetPressedRow(gridCtrl, pressed)) return;
  auto& [grid, index, row, fields] = pressed;
  // The number is copied first, so both calls below name the same task whatever happens to the
  // row's fields.
  const int task = fields->taskId;
  g_DownManager.StopTask(task);
  g_DownManager.DeleteTaskAsync(task);
  // The delete button stands for the whole set: a row without it has its controls left alone.
  if (GetRowControl(grid, index, kRowDelete)) {
    for (TreasuryRowControl place : {kRowDelete, kRowPause, kRowResume}) ShowRowControl(grid, index, place, FALSE);
    ShowRowControl(grid, index, kRowAction, TRUE);
    ShowRowControl(grid, index, kRowPercent, FALSE);
  }
  grid->UpdateControl(TRUE, FALSE);
}

void RowDownloads::Open(CDuiGridCtrl* grid) {
  PressedRow pressed;
  // The soft is named by the row's package key, and the second argument says so.
  if (GetPressedRow(grid, pressed)) CompanionLibrary::Get().LaunchSoft(pressed.fields->packageKey, kLaunchByPackageKey);
}

void RowDownloads::SetupDownloaded(CDuiGridCtrl* grid) {
  PressedRow pressed;
  // The file name is rebuilt from the row, and the download folder is read again at this press.
  if (GetPressedRow(grid, pressed)) RunDownloadedInstaller(RowFileName(pressed), m_installDone);
}

void RowDownloads::Poll(CDuiGridCtrl* grid) {
  // The loop head does not advance, because erasing already yields the next entry; each path that
  // stays in the loop moves on by itself.
  for (auto entry = m_running.begin(); entry != m_running.end();) {
    XlTaskStatus status;
    // The status is prepared anew for each task, so nothing carries over from the entry before.
    XlPrepareTaskStatus(&status);
    g_DownManager.QueryTaskInfo(entry->task, &status);
    // Rows are found by "id_<index>_<software id>": a row of other results is never written.
    const int index = grid ? grid->GetRowIndexById(entry->rowId) : -1;
    // Without a grid the index is -1, so every entry is kept and waits for a later tick.
    GridRowFields* fields = index >= 0 ? GetGridRowFields(grid->GetRowRecord(index)) : nullptr;
    if (!fields) {
      ++entry;  // its row is not shown: looked at again once it is
      continue;
    }
    const double fraction = status.progress;
    const int percent = DownloadPercent(fraction);
    fields->progressPercent = percent;
    auto* text = dynamic_cast<CControlBaseFont*>(GetRowControl(grid, index, kRowPercent));
    ShowDownloadPercent(text, fraction, percent);
    if (status.state == XL_STATE_FAILED) {
      // The download manager drops the failed task; the row offers its button again.
      Warn("Vandrel", "[%s(%d)] %S %d", __FILE__, __LINE__, L"下载失败", entry->task);
      // The entry's number is logged before this, since erasing invalidates the iterator.
      entry = m_running.erase(entry);
      fields->progressPercent = 0;
      ShowRowFailure(grid, index, L"下载失败");
      continue;
    }
    if (status.state == XL_STATE_FINISHED) {
      // The returned iterator is not needed, because this branch leaves the loop; entry must not
      // be used after this line.
      m_running.erase(entry);
      fields->progressPercent = 0;
      if (text) text->SetHidden(TRUE);
      // The outcome is kept because it decides below which button the row gets.
      const BOOL ran = RunFinishedInstaller(status.fileName, m_installDone);
      if (GetRowControl(grid, index, kRowDelete)) {
        for (TreasuryRowControl place : {kRowDelete, kRowPause, kRowResume, kRowAction})
          ShowRowControl(grid, index, place, FALSE);
        // A path that cannot be run gives the row its action button back, not a "Setup" that fails.
        ShowRowControl(grid, index, ran ? kRowSetup : kRowAction, TRUE);
      }
      break;  // one install a tick; the others on the next ones
    }
    ++entry;
  }
  // One redraw after the loop covers all rows changed in this tick.
  if (grid) grid->UpdateControl(TRUE, FALSE);
}

// Asks the download manager for the state at each call instead of keeping one. The first entry
// with the software id decides, even if a later one shares it.
int RowDownloads::GetStateBySoftId(int softId) const {
  for (const RunningDownload& entry : m_running) {
    if (entry.softId != softId) continue;
    XlTaskStatus status;
    XlPrepareTaskStatus(&status);
    g_DownManager.QueryTaskInfo(entry.task, &status);
    return status.state;
  }
  return kNoRunningDownload;
}
