// CDuiHandlerDuiDownload: the download list page. It learns of downloads only from
// g_SoftDownloadList and of their states only by polling the download manager on its 200 ms
// timer; it keeps copies of the downloads it has seen running and finished in lists of its own.
#include "pages/DuiHandlerDuiDownload.h"

#include <shellapi.h>

#include <cstdio>
#include <map>

#include "controls/GridRowFields.h"
#include "download/DownManager.h"
#include "pages/DuiHandlerMain.h"
#include "pages/DuiHandlerSetting.h"
#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/ControlBaseFont.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"
#include "src/OtherFun.h"

namespace {

// The three tabs of "tabctrl.download", in their order.
constexpr int kTabAll = 0;
constexpr int kTabDownloading = 1;
constexpr int kTabCompleted = 2;

// The names that tie one tab together: the tab item, its grid, and the start of its title. The
// prefix ends with an open bracket, which SetTabTitles closes after the count.
struct TabInfo {
  const wchar_t* tabName;
  const wchar_t* gridName;
  const wchar_t* titlePrefix;
};
// Indexed by kTabAll, kTabDownloading and kTabCompleted, and walked in step with the counts in
// SetTabTitles, so the order of the rows here must stay that of the constants.
const TabInfo kTabs[] = {
    {L"tab.all", L"gridctrl_all", L"全部软件("},
    {L"tab.downloading", L"gridctrl_downing", L"正在下载("},
    {L"tab.EndDownload", L"gridctrl_endDown", L"下载完成("},
};

// The status has to be prepared before the query, as QueryTaskInfo demands. The query's result is
// not passed on, so callers judge a task by the fields of the returned status alone.
XlTaskStatus QueryTask(int taskHandle) {
  XlTaskStatus status;
  XlPrepareTaskStatus(&status);
  g_DownManager.QueryTaskInfo(taskHandle, &status);
  return status;
}

// Membership goes by software id and not by row id, so two web downloads of one program count as a
// single entry in the page's own lists.
bool HoldsSoftId(const std::list<SoftDownloadItem>& list, int softId) {
  for (const SoftDownloadItem& item : list)
    if (item.softId == softId) return true;
  return false;
}

// An embedded control of a row: made by tag, named, placed and given its image or title.
CControlBaseFont* MakeRowControl(const wchar_t* tag) {
  return dynamic_cast<CControlBaseFont*>(DuiSystem::CreateControlByTag(tag, nullptr, nullptr));
}

}  // namespace

// Two web downloads of software 57 get "web_57" and "web_57_2". A record that brings its own row
// id returns before the count is looked at.
CString CDuiHandlerDuiDownload::RowIdOf(const SoftDownloadItem& item, int webOccurrence) {
  if (!item.rowId.IsEmpty()) return item.rowId;
  CString id;
  if (webOccurrence <= 1)
    id.Format(L"web_%d", item.softId);
  else
    id.Format(L"web_%d_%d", item.softId, webOccurrence);
  return id;
}

template <class F>
void CDuiHandlerDuiDownload::ForEachListed(F f) {
  // Counted afresh on each walk, so a web download keeps its id only while the web downloads of
  // the same software before it stay in the list. Records with a row id of their own do not raise
  // the count.
  std::map<int, int> webCount;  // web-started downloads per software id so far
  for (const SoftDownloadItem& item : g_SoftDownloadList) {
    int occurrence = item.rowId.IsEmpty() ? ++webCount[item.softId] : 0;
    f(item, RowIdOf(item, occurrence));
  }
}

BOOL CDuiHandlerDuiDownload::OnInit() {
  // The page starts on its first tab; selecting it reports the change to this handler.
  if (auto* tabs = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.download"))) tabs->SelectTab(kTabAll);
  return TRUE;
}

LRESULT CDuiHandlerDuiDownload::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  // The base class sees each message first, and a nonzero answer from it ends the handling before
  // the trace and the table.
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerDuiDownload", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerDuiDownload> table[] = {
      {L"tabctrl.download", MSG_BUTTON_DOWN, &CDuiHandlerDuiDownload::OnTabSelected},
      {L"setting.download", MSG_BUTTON_UP, &CDuiHandlerDuiDownload::OpenSettingDialog},
      {L"cleanlist.download", MSG_BUTTON_UP, &CDuiHandlerDuiDownload::ClearCurrentList},
      {L"openpath.download", MSG_BUTTON_UP, &CDuiHandlerDuiDownload::OpenDownloadFolder},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

void CDuiHandlerDuiDownload::Test() {
  std::fputs("Test===", stdout);
  std::fflush(stdout);
}

CDuiGridCtrl* CDuiHandlerDuiDownload::FindGridInPage(CControlBase* page) {
  return CDuiHandlerMain::FindGridInPage(page);
}

CDuiGridCtrl* CDuiHandlerDuiDownload::GetCurrentGrid() {
  auto* tabs = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.download"));
  if (!tabs) return nullptr;
  TabItem* item = tabs->GetTabItem(tabs->GetSelectedIndex());
  return item ? FindGridInPage(item->pControl) : nullptr;
}

// The index only picks the tab item; the grid and its source list are chosen by the item's name.
// An unknown name or a missing tab fills nothing, yet the timer check at the end still runs.
int CDuiHandlerDuiDownload::FillTab(int tabIndex) {
  auto* tabs = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.download"));
  TabItem* item = tabs ? tabs->GetTabItem(tabIndex) : nullptr;
  if (item) {
    const CString& tabName = item->strName;
    if (tabName == kTabs[kTabAll].tabName) {
      // The rows of the whole list carry the row ids the progress pass looks for.
      std::list<SoftDownloadItem> all;
      ForEachListed([&](const SoftDownloadItem& record, const CString& rowId) {
        // The id is written to the copy. The record in g_SoftDownloadList keeps its empty row id,
        // by which ForEachListed recognises and counts web downloads.
        all.push_back(record);
        all.back().rowId = rowId;
      });
      FillGrid(dynamic_cast<CDuiGridCtrl*>(FindControl(kTabs[kTabAll].gridName)), all, true, false);
    } else if (tabName == kTabs[kTabDownloading].tabName) {
      FillGrid(dynamic_cast<CDuiGridCtrl*>(FindControl(kTabs[kTabDownloading].gridName)), m_downloadingList, true,
               true);
    } else if (tabName == kTabs[kTabCompleted].tabName) {
      FillGrid(dynamic_cast<CDuiGridCtrl*>(FindControl(kTabs[kTabCompleted].gridName)), m_completedList, false, false);
    }
  }
  // The zero test keeps later fills from adding a second timer, and OnTimer accepts only the id
  // stored here.
  if (!g_SoftDownloadList.empty() && m_progressTimerId == 0) m_progressTimerId = DuiSystem::AddTimer(200, L"", TRUE);
  return 1;
}

void CDuiHandlerDuiDownload::FillGrid(CDuiGridCtrl* grid, const std::list<SoftDownloadItem>& source, bool checkBox,
                                      bool statusText) {
  if (!grid) return;
  // The grid is emptied first, so filling it again does not double the rows. The new rows carry
  // the ids by which ShowProgress finds them on the next pass.
  grid->DeleteAllRows();
  for (const SoftDownloadItem& item : source) {
    int row = grid->InsertRow(-1, item.rowId, -1, 0, item.iconPath, -1, L"", checkBox ? 0 : -1, 0);
    grid->SetSubItem(row, 0, item.name.c_str(), item.description, TRUE, -1, 0, L"");
    grid->SetSubItem(row, 1, item.sizeText, L"", FALSE, -1, 0, L"");
    if (CControlBaseFont* score = MakeRowControl(L"img")) {
      score->SetImageCount(1);
      score->SetName(L"Point");
      score->SetPos(L"30, 30, 92, 43", FALSE);
      score->SetImage(item.scoreImagePath);
      grid->SetSubItemControl(row, 2, score);
    }
    grid->SetSubItem(row, 3, item.scoreText, L"", FALSE, -1, 0, L"");
    // Only the downloading tab asks for this text. It is fixed when the row is made; the later
    // ticks change the progress value and not the words.
    if (statusText) {
      if (CControlBaseFont* text = MakeRowControl(L"text")) {
        text->SetHidden(FALSE);
        text->SetPos(L"-130, 25, -50, 52", FALSE);
        text->SetTitle(L"正在下载....");
        grid->SetSubItemControl(row, 4, text);
      }
    }
  }
}

void CDuiHandlerDuiDownload::OnTimer(UINT timerId, CString /*timerName*/) {
  // The member is 0 until the first fill that finds a download, so without the first test a tick
  // with id 0 would match it.
  if (timerId == 0 || timerId != m_progressTimerId) return;
  SetTabTitles();  // from the counts before this tick's move, so they show it one tick later
  // Moves come before progress: a move can rebuild the grid on show, and ShowProgress then sets
  // the values of the new rows within the same tick.
  MoveOne();
  ShowProgress();
}

void CDuiHandlerDuiDownload::SetTabTitles() {
  auto* tabs = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.download"));
  if (!tabs) return;
  const size_t counts[] = {g_SoftDownloadList.size(), m_downloadingList.size(), m_completedList.size()};
  for (int i = 0; i < 3; ++i) {
    CString title;
    title.Format(L"%s%d%s", kTabs[i].titlePrefix, static_cast<int>(counts[i]), L")");
    tabs->SetTabTitle(kTabs[i].tabName, title);
  }
}

// The walk cannot be cut short from inside the callback, so once moved is set the remaining calls
// return at once. Three different programs that start together therefore enter the downloading
// list over three ticks, about 600 ms. Tasks in any other state stay in the list they are in.
bool CDuiHandlerDuiDownload::MoveOne() {
  bool moved = false;
  ForEachListed([&](const SoftDownloadItem& record, const CString& rowId) {
    if (moved) return;
    const XlTaskStatus status = QueryTask(record.taskHandle);
    if (status.state == XL_STATE_FINISHED) {
      // Removal here and the insertion below do not depend on each other: a download that finished
      // between two ticks, without being seen running, still reaches the completed list.
      for (auto it = m_downloadingList.begin(); it != m_downloadingList.end(); ++it) {
        if (it->softId == record.softId) {
          // Erasing invalidates the iterator, so the loop has to be left before its increment. The
          // grid is refilled after the erase because FillTab reads this list.
          m_downloadingList.erase(it);
          FillTab(kTabDownloading);
          break;
        }
      }
      if (!HoldsSoftId(m_completedList, record.softId)) {
        m_completedList.push_back(record);
        m_completedList.back().rowId = rowId;
        FillTab(kTabCompleted);
        moved = true;
      }
    } else if (status.state == XL_STATE_DOWNLOADING) {
      // This return ends the work for one record only; the walk goes on to the next, which may
      // still be moved in this tick.
      if (HoldsSoftId(m_downloadingList, record.softId)) return;
      Warn("Vandrel", "[%s(%d)] %S%d  Count[%d]", __FILE__, __LINE__, L"====================插入正在下载列表",
           record.softId, static_cast<int>(m_downloadingList.size()));
      m_downloadingList.push_back(record);
      // Stored with the copy because FillGrid uses it as the row's id and has no occurrence count
      // from which to build one for a web download.
      m_downloadingList.back().rowId = rowId;
      FillTab(kTabDownloading);
      moved = true;
    }
  });
  return moved;
}

void CDuiHandlerDuiDownload::ShowProgress() {
  CDuiGridCtrl* grid = GetCurrentGrid();
  // The completed tab shows no progress, so its tasks are not queried here.
  if (!grid || grid->GetName() == kTabs[kTabCompleted].gridName) return;
  ForEachListed([&](const SoftDownloadItem& record, const CString& rowId) {
    const XlTaskStatus status = QueryTask(record.taskHandle);
    // A record need not have a row in the current grid: the downloading tab lacks those that
    // MoveOne has not taken in yet, and a cleared grid has none.
    if (GridRowFields* fields = GetGridRowFields(grid->GetRowById(rowId))) {
      // The fraction is cut and not rounded: 0.756 gives 75. Values above 100 are held at 100, and
      // a finished task shows 0, which affects its row on the tab of all downloads.
      int percent = static_cast<int>(status.progress * 100.0);
      if (percent > 100) percent = 100;
      if (status.state == XL_STATE_FINISHED) percent = 0;
      fields->progressPercent = percent;
    }
    grid->UpdateControl(TRUE, FALSE);
  });
}

LRESULT CDuiHandlerDuiDownload::OnTabSelected(UINT, CString, UINT, WPARAM wParam, LPARAM) {
  return FillTab(static_cast<int>(wParam));
}

LRESULT CDuiHandlerDuiDownload::OpenSettingDialog(UINT, CString, UINT, WPARAM, LPARAM) {
  // The cast in the callback relies on RunModalDialog handing back the very handler created here.
  // The setting handler gets its dialog through that callback because the dialog does not exist
  // yet when the handler is made.
  return CDuiHandlerMain::RunModalDialog(
      L"dlg_setting", m_mainDialog, new CDuiHandlerSetting,
      [](CDuiHandler* handler, CDlgBase* dlg) { static_cast<CDuiHandlerSetting*>(handler)->SetDialog(dlg); });
}

LRESULT CDuiHandlerDuiDownload::ClearCurrentList(UINT, CString, UINT, WPARAM, LPARAM) {
  // Only the grid: the lists keep their records, so the next fill shows the rows again.
  if (CDuiGridCtrl* grid = GetCurrentGrid()) {
    grid->DeleteAllRows();
    grid->UpdateControl(TRUE, FALSE);
  }
  return 1;
}

LRESULT CDuiHandlerDuiDownload::OpenDownloadFolder(UINT, CString, UINT, WPARAM, LPARAM) {
  // Read at each click, so a folder changed in the settings dialog is used without reloading the
  // page. When the path check fails, a message appears and nothing is opened.
  CString folder = ReadSettingDownLoadPath();
  if (CheckPathKind(folder, 1))
    ShellExecuteW(nullptr, L"Open", folder, nullptr, nullptr, SW_SHOWNORMAL);
  else
    MessageBoxW(nullptr, L"目录未创建。", L"提示", MB_OK);
  return 1;
}
