// CDuiHandlerDuiUpdate: the update page. Everything here runs on the UI thread (control messages
// and toolkit timer ticks). The rows and the order of the controls in their button cell come
// from CDuiHandlerMain::FillUpdateTree (UpdateTreeRows.h).
#include "pages/DuiHandlerDuiUpdate.h"

#include <cwchar>
#include <string>

#include "controls/DuiMyTreeCtrl.h"
#include "download/DownManager.h"
#include "pages/HandlerTrace.h"
#include "pages/InstallerPath.h"
#include "pages/PageDispatch.h"
#include "pages/RowDownloads.h"
#include "pages/UpdateTreeRows.h"
#include "platform/Companion.h"
#include "platform/OrvLog.h"
#include "src/OtherFun.h"

namespace {

constexpr UINT kProgressInterval = 200;
constexpr const wchar_t* kTreeName = L"treectrl_update";

CControlBase* RowControl(MyTreeNode* node, UpdateRowControl place) {
  if (!node || static_cast<int>(node->cells.size()) <= kUpdateButtonCell) return nullptr;
  const auto& controls = node->cells[kUpdateButtonCell].controls;
  return place < static_cast<int>(controls.size()) ? controls[place] : nullptr;
}

void ShowRowControl(MyTreeNode* node, UpdateRowControl place, BOOL show) {
  if (CControlBase* control = RowControl(node, place)) control->SetHidden(!show);
}

CString NameCellTitle(MyTreeNode* node) {
  return static_cast<int>(node->cells.size()) > kUpdateNameCell ? node->cells[kUpdateNameCell].title : CString();
}

}  // namespace

BOOL CDuiHandlerDuiUpdate::OnInit() { return TRUE; }

LRESULT CDuiHandlerDuiUpdate::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerDuiUpdate", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerDuiUpdate> table[] = {
      {L"OneUpdateSoft", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::StartDownload},
      {L"PauseUpdate", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::OnPauseDownload},
      {L"StartUpdate", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::OnResumeDownload},
      {L"DelUpdate", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::OnDeleteDownload},
      {L"Setup", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::OnSetupDownloaded},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

BOOL CDuiHandlerDuiUpdate::GetPressedNode(CDuiMyTreeCtrl*& tree, MyTreeNode*& node, int& row) {
  tree = dynamic_cast<CDuiMyTreeCtrl*>(FindControl(kTreeName));
  if (!tree) return FALSE;
  row = tree->GetHotRow();
  node = tree->GetNodeByRow(row);
  return node != nullptr;
}

void CDuiHandlerDuiUpdate::ShowRowFailure(CDuiMyTreeCtrl* tree, MyTreeNode* node, const wchar_t* note) {
  for (UpdateRowControl place : {kUpdateResume, kUpdateDelete, kUpdatePause, kUpdateSetup})
    ShowRowControl(node, place, FALSE);
  ShowRowControl(node, kUpdateOneKey, TRUE);
  if (auto* text = dynamic_cast<CControlBaseFont*>(RowControl(node, kUpdatePercent))) {
    text->SetTitle(note);
    text->SetHidden(FALSE);
  }
  tree->UpdateControl(TRUE, FALSE);
}

// LRESULT StartDownload("OneUpdateSoft"): the row's new installer into the download folder, the
// row to its downloading buttons. 1.
LRESULT CDuiHandlerDuiUpdate::StartDownload(UINT, CString, UINT, WPARAM, LPARAM) {
  CDuiMyTreeCtrl* tree = nullptr;
  MyTreeNode* node = nullptr;
  int row = -1;
  if (!GetPressedNode(tree, node, row)) return 1;
  ShowRowControl(node, kUpdateOneKey, FALSE);
  ShowRowControl(node, kUpdatePause, TRUE);
  ShowRowControl(node, kUpdateDelete, TRUE);

  const CString fileName = BuildDownloadFileName(node->downloadUrl, NameCellTitle(node));
  const int task = CreateInstallerTask(node->downloadUrl, fileName);
  if (task == 0) {
    // Nothing would ever move in a row left downloading: it goes back to its button instead.
    ShowRowFailure(tree, node, L"下载失败");
    return 1;
  }
  tree->SetRowTaskId(task, row);
  m_runningDownloads.push_back({task, node->id});
  ListStartedDownload(task, fileName, node->softId, node->id, *node);

  if (m_progressTimerId == 0) m_progressTimerId = DuiSystem::AddTimer(kProgressInterval, L"", TRUE);
  return 1;
}

// LRESULT OnPauseDownload("PauseUpdate"): the row's task stops; resume is offered. 1.
LRESULT CDuiHandlerDuiUpdate::OnPauseDownload(UINT, CString, UINT, WPARAM, LPARAM) {
  PauseOrResume(TRUE);
  return 1;
}

// LRESULT OnResumeDownload("StartUpdate"): the row's task goes on; pause is offered. 1.
LRESULT CDuiHandlerDuiUpdate::OnResumeDownload(UINT, CString, UINT, WPARAM, LPARAM) {
  PauseOrResume(FALSE);
  return 1;
}

void CDuiHandlerDuiUpdate::PauseOrResume(BOOL pause) {
  CDuiMyTreeCtrl* tree = nullptr;
  MyTreeNode* node = nullptr;
  int row = -1;
  if (!GetPressedNode(tree, node, row)) return;
  if (pause)
    g_DownManager.StopTask(node->taskId);
  else
    g_DownManager.StartTask(node->taskId);
  ShowRowControl(node, pause ? kUpdatePause : kUpdateResume, FALSE);
  ShowRowControl(node, pause ? kUpdateResume : kUpdatePause, TRUE);
}

// LRESULT OnDeleteDownload("DelUpdate"): the task and its temporary file go; the row shows its
// one-key button again. 1.
LRESULT CDuiHandlerDuiUpdate::OnDeleteDownload(UINT, CString, UINT, WPARAM, LPARAM) {
  CDuiMyTreeCtrl* tree = nullptr;
  MyTreeNode* node = nullptr;
  int row = -1;
  if (!GetPressedNode(tree, node, row)) return 1;
  const int task = node->taskId;
  g_DownManager.StopTask(task);
  g_DownManager.DeleteTaskAsync(task);
  // The deleted task is polled no more: its handle answers nothing the row should follow.
  m_runningDownloads.remove_if([&](const RunningDownload& entry) { return entry.task == task; });
  for (UpdateRowControl place : {kUpdateDelete, kUpdatePause, kUpdateResume}) ShowRowControl(node, place, FALSE);
  ShowRowControl(node, kUpdateOneKey, TRUE);
  ShowRowControl(node, kUpdatePercent, FALSE);
  tree->UpdateControl(TRUE, FALSE);
  return 1;
}

// LRESULT OnSetupDownloaded("Setup"): the installer already in the download folder runs. 1.
LRESULT CDuiHandlerDuiUpdate::OnSetupDownloaded(UINT, CString, UINT, WPARAM, LPARAM) {
  CDuiMyTreeCtrl* tree = nullptr;
  MyTreeNode* node = nullptr;
  int row = -1;
  if (!GetPressedNode(tree, node, row)) return 1;
  RunDownloadedInstaller(BuildDownloadFileName(node->downloadUrl, NameCellTitle(node)), nullptr);
  return 1;
}

void CDuiHandlerDuiUpdate::OnTimer(UINT timerId, CString /*timerName*/) {
  if (timerId == 0 || timerId != m_progressTimerId) return;
  auto* tree = dynamic_cast<CDuiMyTreeCtrl*>(FindControl(kTreeName));
  if (!tree) return;
  for (auto entry = m_runningDownloads.begin(); entry != m_runningDownloads.end();) {
    XlTaskStatus status;
    XlPrepareTaskStatus(&status);
    g_DownManager.QueryTaskInfo(entry->task, &status);
    MyTreeNode* node = tree->GetNodeById(entry->nodeId);
    if (!node) {
      ++entry;  // its row is not in the tree now: looked at again once a fill brings it back
      continue;
    }
    const double fraction = status.progress;
    const int percent = DownloadPercent(fraction);
    node->progressPercent = percent;
    auto* text = dynamic_cast<CControlBaseFont*>(RowControl(node, kUpdatePercent));
    ShowDownloadPercent(text, fraction, percent);
    if (status.state == XL_STATE_FAILED) {
      // The download manager drops the failed task; the row offers its button again.
      Warn("Vandrel", "[%s(%d)] %S %d", __FILE__, __LINE__, L"下载失败", entry->task);
      entry = m_runningDownloads.erase(entry);
      node->progressPercent = 0;
      ShowRowFailure(tree, node, L"下载失败");
      continue;
    }
    if (status.state == XL_STATE_FINISHED) {
      m_runningDownloads.erase(entry);
      node->progressPercent = 0;
      if (text) text->SetHidden(TRUE);
      const BOOL ran = RunFinishedInstaller(status.fileName, nullptr);
      for (UpdateRowControl place : {kUpdateDelete, kUpdatePause, kUpdateResume, kUpdateOneKey})
        ShowRowControl(node, place, FALSE);
      // A path that cannot be run gives the row its button back, not a "Setup" that fails.
      ShowRowControl(node, ran ? kUpdateSetup : kUpdateOneKey, TRUE);
      break;  // one install a tick; the others on the next ones
    }
    ++entry;
  }
  tree->UpdateControl(TRUE, FALSE);
}
