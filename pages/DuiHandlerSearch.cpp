// CDuiHandlerSearch: the search page. Everything here runs on the UI thread (control messages
// and toolkit timer ticks); the page starts no thread and takes no lock of its own.
//
// ---- dispatch
// ---- queries, header and rows
// ---- result pages and the page strip
// ---- downloads and installs
#include "pages/DuiHandlerSearch.h"

#include <memory>

#include "controls/GridRowFields.h"
#include "download/DownManager.h"
#include "pages/DuiHandlerDuiTreasury.h"
#include "pages/HandlerTrace.h"
#include "pages/InstallerPath.h"
#include "pages/PageDispatch.h"
#include "pages/SoftDownloadItem.h"
#include "platform/Companion.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiText.h"
#include "src/OtherFun.h"

namespace {

constexpr int kPageSize = 20;
constexpr int kFirstPageButton = 11;
constexpr int kLastPageButton = 20;
constexpr int kActionColumn = 4;
constexpr UINT kProgressInterval = 200;
constexpr Gdiplus::ARGB kTotalMarkColour = 0xFF00FF00;
constexpr int kKeywordRoom = 260;  // the query's keyword field, terminator included

// The decimal integer at the start of the text; 0 when it does not start with a digit.
int LeadingNumber(const CString& text) {
  int value = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    value = value * 10 + (text[i] - L'0');
  return value;
}

CString NumberText(int value) {
  CString text;
  text.Format(L"%d", value);
  return text;
}

// Pages of T matches: one for up to 20, else one per 20 begun.
int PagesOfSigned(int total) { return total <= kPageSize ? 1 : total / kPageSize + (total % kPageSize ? 1 : 0); }

CControlBase* RowControl(CDuiGridCtrl* grid, int row, int place) {
  return grid ? grid->GetSubItemControl(row, kActionColumn, place) : nullptr;
}

void ShowRowControl(CDuiGridCtrl* grid, int row, int place, BOOL show) {
  if (CControlBase* control = RowControl(grid, row, place)) control->SetHidden(!show);
}

// A page button "11".."20" gets the title and is shown; a missing one is passed over.
void ShowPageButton(CDuiHandler* finder, int k, int title) {
  auto* button = dynamic_cast<CControlBaseFont*>(finder->FindControl(NumberText(k)));
  if (!button) return;
  button->SetTitle(NumberText(title));
  button->SetHidden(FALSE);
}

void HidePageButton(CDuiHandler* finder, int k, BOOL retitle) {
  auto* button = dynamic_cast<CControlBaseFont*>(finder->FindControl(NumberText(k)));
  if (!button) return;
  if (retitle) button->SetTitle(NumberText(k));
  button->SetHidden(TRUE);
}

void SetShown(CDuiHandler* finder, const wchar_t* name, BOOL shown) {
  if (CControlBase* control = finder->FindControl(name)) control->SetHidden(!shown);
}

}  // namespace

// ---- dispatch

BOOL CDuiHandlerSearch::OnInit() {
  // The strip steps read the first and the last page button; without them the strip cannot move.
  CString missing;
  for (const wchar_t* name : {L"11", L"20"})
    if (!FindControl(name)) missing += CString(missing.IsEmpty() ? L"" : L", ") + name;
  if (!missing.IsEmpty())
    Warn("Vandrel", "[%s(%d)] %S %S", __FILE__, __LINE__, L"搜索页缺少翻页按钮:", missing.GetString());
  return TRUE;
}

LRESULT CDuiHandlerSearch::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerSearch", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerSearch> table[] = {
      {L"SetupSoft", MSG_BUTTON_DOWN, &CDuiHandlerSearch::StartDownload},
      {L"OpenSoft", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnOpenSoft},
      {L"Setup", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnSetupDownloaded},
      {L"PauseUpdate", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnPauseDownload},
      {L"StartUpdate", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnResumeDownload},
      {L"DelUpdate", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnDeleteDownload},
      {L"UpdateSoft", MSG_BUTTON_DOWN, &CDuiHandlerSearch::StartDownload},
      {L"soft.pagedownSearch", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnNextPageGroup},
      {L"soft.pageupSearch", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPrevPageGroup},
      // "11" answers the press, the other nine the mouse-down: one page load per press either way.
      {L"11", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnPageButton},
      {L"12", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"13", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"14", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"15", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"16", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"17", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"18", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"19", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"20", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

// ---- queries, header and rows

CString CDuiHandlerSearch::CutSearchText(const CString& text) {
  int length = text.GetLength();
  if (length < kKeywordRoom) return text;
  length = kKeywordRoom - 1;
  // Never keep the first half of a surrogate pair without its second.
  if (IS_HIGH_SURROGATE(text[length - 1])) --length;
  return text.Left(length);
}

int CDuiHandlerSearch::QuerySearchPage(const CString& text, int first, SoftQueryResult* result) {
  SoftQuery query{};
  query.mode = kQueryByKeyword;
  query.first = first;
  query.count = kPageSize;
  query.list = kListCatalogue;
  query.id = 0;
  query.sort = 0;
  const CString cut = CutSearchText(text);
  wmemcpy(query.keyword, cut.GetString(), cut.GetLength());
  *result = SoftQueryResult{};
  return CompanionLibrary::Get().QuerySoftList(&query, result);
}

void CDuiHandlerSearch::WriteHeader(CDuiHandler* finder, int total, const CString& text) {
  auto* header = dynamic_cast<CDuiText*>(finder->FindControl(L"describe_search"));
  if (!header) return;
  CString title;
  title.Format(L"%s%d%s%s%s", L"搜索结果 共为您找到", total, L"款", text.GetString(), L"软件");
  header->SetTitle(title);
  header->SetMarkText(NumberText(total), kTotalMarkColour, 0);
}

void CDuiHandlerSearch::FillRows(CDuiGridCtrl* grid, const SoftQueryResult& result) {
  if (!grid) return;
  const int count = result.count >= kPageSize ? kPageSize : (result.count < 0 ? 0 : result.count);
  grid->DeleteAllRows();
  CDuiHandlerDuiTreasury::RowFolders folders = CDuiHandlerDuiTreasury::ReadRowFolders();
  for (int i = 0; i < count; ++i)
    CDuiHandlerDuiTreasury::BuildRow(grid, result.records[i], i, CDuiHandlerDuiTreasury::SetupRule::kUnlessInstalled,
                                     folders, CDuiHandlerDuiTreasury::RowLook::kSearch);
  grid->UpdateControl(FALSE, FALSE);
}

CDuiGridCtrl* CDuiHandlerSearch::GetGrid() { return dynamic_cast<CDuiGridCtrl*>(FindControl(L"gridctrl.search")); }

// ---- result pages and the page strip

// LRESULT OnPageButton("11".."20", title = page number): that page of the current search. 1, or
// 0 when the grid, the button or the query fails (the rows stay).
LRESULT CDuiHandlerSearch::OnPageButton(UINT, CString name, UINT, WPARAM, LPARAM) {
  CDuiGridCtrl* grid = GetGrid();
  if (!grid) return 0;
  const CString text = grid->GetTitle();
  auto* button = dynamic_cast<CControlBaseFont*>(FindControl(name));
  if (!button) return 0;
  const int page = LeadingNumber(button->GetTitle());
  auto result = std::make_unique<SoftQueryResult>();
  if (!QuerySearchPage(text, (page - 1) * kPageSize, result.get())) return 0;
  WriteHeader(this, result->total, text);
  FillRows(grid, *result);
  return 1;
}

// LRESULT OnNextPageGroup("soft.pagedownSearch"): the strip steps ten pages forward. 1, or 0
// when the button is missing or the query fails.
LRESULT CDuiHandlerSearch::OnNextPageGroup(UINT, CString name, UINT, WPARAM, LPARAM) {
  CDuiGridCtrl* grid = GetGrid();
  if (!grid) return 1;
  const CString text = grid->GetTitle();
  if (!FindControl(name)) return 0;
  auto result = std::make_unique<SoftQueryResult>();
  if (!QuerySearchPage(text, 0, result.get())) return 0;
  auto* last = dynamic_cast<CControlBaseFont*>(FindControl(NumberText(kLastPageButton)));
  const int shownLast = last ? LeadingNumber(last->GetTitle()) : 0;
  const int rest = result->total - shownLast * kPageSize;
  const int pages = PagesOfSigned(rest);
  SetShown(this, L"soft.pageupSearch", TRUE);
  for (int k = kFirstPageButton; k <= kLastPageButton; ++k) {
    if (k > pages + 10)
      HidePageButton(this, k, FALSE);
    else
      ShowPageButton(this, k, shownLast + (k - 10));
  }
  SetShown(this, L"soft.pagedownSearch", pages > 10);
  return 1;
}

// LRESULT OnPrevPageGroup("soft.pageupSearch"): the strip steps ten pages back. 1.
LRESULT CDuiHandlerSearch::OnPrevPageGroup(UINT, CString, UINT, WPARAM, LPARAM) {
  auto* first = dynamic_cast<CControlBaseFont*>(FindControl(NumberText(kFirstPageButton)));
  const int shownFirst = first ? LeadingNumber(first->GetTitle()) : kFirstPageButton;
  SetShown(this, L"soft.pageupSearch", shownFirst != kFirstPageButton);
  for (int k = kFirstPageButton; k <= kLastPageButton; ++k) ShowPageButton(this, k, shownFirst - 21 + k);
  SetShown(this, L"soft.pagedownSearch", TRUE);
  return 1;
}

// ---- downloads and installs

BOOL CDuiHandlerSearch::GetPressedRow(PressedRow& pressed) {
  pressed.grid = GetGrid();
  if (!pressed.grid) return FALSE;
  pressed.index = pressed.grid->GetHotRow();
  pressed.row = pressed.grid->GetRowRecord(pressed.index);
  pressed.fields = GetGridRowFields(pressed.row);
  return pressed.row != nullptr && pressed.fields != nullptr;
}

void CDuiHandlerSearch::ShowRowFailure(CDuiGridCtrl* grid, int row, const wchar_t* note) {
  for (int place : {kRowResume, kRowDelete, kRowPause, kRowSetup}) ShowRowControl(grid, row, place, FALSE);
  ShowRowControl(grid, row, kRowAction, TRUE);
  if (auto* text = dynamic_cast<CControlBaseFont*>(RowControl(grid, row, kRowPercent))) {
    text->SetTitle(note);
    text->SetHidden(FALSE);
  }
  grid->UpdateControl(TRUE, FALSE);
}

int AddSearchDownloadItem(int task, CString fileName, GridRow* row) {
  const GridRowFields* fields = row ? GetGridRowFields(row) : nullptr;
  SoftDownloadItem item;
  item.name = fileName.GetString();
  item.taskHandle = task;
  if (fields) {
    item.softId = _wtoi(fields->softIdText);
    item.iconPath = fields->iconPath;
    item.scoreText = fields->scoreText;
    item.sizeText = fields->sizeText;
    item.description = fields->description;
    item.scoreImagePath = fields->scoreImagePath;
  }
  if (row) item.rowId = row->strId;
  g_SoftDownloadList.push_back(item);
  return 1;
}

// LRESULT StartDownload("SetupSoft" or "UpdateSoft"): the row's installer into the download
// folder, the row to its downloading buttons. 1.
LRESULT CDuiHandlerSearch::StartDownload(UINT, CString, UINT, WPARAM, LPARAM) {
  PressedRow pressed;
  if (!GetPressedRow(pressed)) return 1;
  auto& [grid, index, row, fields] = pressed;
  if (CControlBase* action = RowControl(grid, index, kRowAction)) {
    action->SetHidden(TRUE);
    ShowRowControl(grid, index, kRowPause, TRUE);
    ShowRowControl(grid, index, kRowDelete, TRUE);
  }
  GridItem* nameCell = grid->GetItemRecord(index, 0);
  const CString url = fields->downloadUrl;
  const CString fileName = BuildDownloadFileName(url, nameCell ? nameCell->strTitle : CString());
  char narrowUrl[MAX_PATH] = {};
  WideToMultiByteBuf(url, narrowUrl, sizeof(narrowUrl), CP_ACP);
  char narrowName[MAX_PATH] = {};
  WideToMultiByteBuf(fileName, narrowName, sizeof(narrowName), CP_ACP);
  const std::string folder = WideToMultiByteString(ReadSettingDownLoadPath(), CP_ACP);

  const int task = g_DownManager.CreateTaskA(narrowUrl, narrowName, folder.c_str());
  if (task == 0) {
    // A row left downloading would never move: it goes back to its button instead.
    Warn("Vandrel", "[%s(%d)] %S %S", __FILE__, __LINE__, L"创建下载任务失败", url.GetString());
    ShowRowFailure(grid, index, L"下载失败");
    return 1;
  }
  grid->SetRowTaskId(task, index);
  m_runningDownloads.push_back({task, row->strId});
  AddSearchDownloadItem(task, fileName, row);
  if (m_progressTimerId == 0) m_progressTimerId = DuiSystem::AddTimer(kProgressInterval, L"", TRUE);
  return 1;
}

// LRESULT OnOpenSoft("OpenSoft"): the installed package starts. 1.
LRESULT CDuiHandlerSearch::OnOpenSoft(UINT, CString, UINT, WPARAM, LPARAM) {
  PressedRow pressed;
  if (GetPressedRow(pressed)) CompanionLibrary::Get().LaunchSoft(pressed.fields->packageKey, kLaunchByPackageKey);
  return 1;
}

// LRESULT OnSetupDownloaded("Setup"): the installer already in the download folder runs. 1.
LRESULT CDuiHandlerSearch::OnSetupDownloaded(UINT, CString, UINT, WPARAM, LPARAM) {
  PressedRow pressed;
  if (!GetPressedRow(pressed)) return 1;
  GridItem* nameCell = pressed.grid->GetItemRecord(pressed.index, 0);
  const CString fileName =
      BuildDownloadFileName(pressed.fields->downloadUrl, nameCell ? nameCell->strTitle : CString());
  CString path;
  if (!MakeDownloadedInstallerPath(fileName, path)) {
    Warn("Vandrel", "[%s(%d)] %S %S", __FILE__, __LINE__, L"安装程序路径超过260个字符，没有运行", fileName.GetString());
    return 1;
  }
  if (LocalFileExists(path)) CompanionLibrary::Get().RunInstaller(path, 0, nullptr);
  return 1;
}

// LRESULT OnPauseDownload("PauseUpdate"): the row's task stops; resume is offered. 1.
LRESULT CDuiHandlerSearch::OnPauseDownload(UINT, CString, UINT, WPARAM, LPARAM) {
  PauseOrResume(TRUE);
  return 1;
}

// LRESULT OnResumeDownload("StartUpdate"): the row's task goes on; pause is offered. 1.
LRESULT CDuiHandlerSearch::OnResumeDownload(UINT, CString, UINT, WPARAM, LPARAM) {
  PauseOrResume(FALSE);
  return 1;
}

void CDuiHandlerSearch::PauseOrResume(BOOL pause) {
  PressedRow pressed;
  if (!GetPressedRow(pressed)) return;
  auto& [grid, index, row, fields] = pressed;
  // A refused pause or resume still switches the buttons.
  if (pause)
    g_DownManager.StopTask(fields->taskId);
  else
    g_DownManager.StartTask(fields->taskId);
  if (CControlBase* shown = RowControl(grid, index, pause ? kRowPause : kRowResume)) {
    shown->SetHidden(TRUE);
    ShowRowControl(grid, index, pause ? kRowResume : kRowPause, TRUE);
  }
}

// LRESULT OnDeleteDownload("DelUpdate"): the task and its temporary file go; the row shows its
// action button again. 1.
LRESULT CDuiHandlerSearch::OnDeleteDownload(UINT, CString, UINT, WPARAM, LPARAM) {
  PressedRow pressed;
  if (!GetPressedRow(pressed)) return 1;
  auto& [grid, index, row, fields] = pressed;
  g_DownManager.StopTask(fields->taskId);
  g_DownManager.DeleteTaskAsync(fields->taskId);
  if (RowControl(grid, index, kRowDelete)) {
    for (int place : {kRowDelete, kRowPause, kRowResume}) ShowRowControl(grid, index, place, FALSE);
    ShowRowControl(grid, index, kRowAction, TRUE);
    ShowRowControl(grid, index, kRowPercent, FALSE);
  }
  grid->UpdateControl(TRUE, FALSE);
  return 1;
}

void CDuiHandlerSearch::OnTimer(UINT timerId, CString /*timerName*/) {
  if (m_progressTimerId == 0 || timerId != m_progressTimerId) return;
  CDuiGridCtrl* grid = GetGrid();
  for (auto entry = m_runningDownloads.begin(); entry != m_runningDownloads.end();) {
    XlTaskStatus status;
    XlPrepareTaskStatus(&status);
    g_DownManager.QueryTaskInfo(entry->task, &status);
    // Rows are found by "id_<index>_<software id>": a row of other results is never written.
    const int index = grid ? grid->GetRowIndexById(entry->rowId) : -1;
    GridRowFields* fields = index >= 0 ? GetGridRowFields(grid->GetRowRecord(index)) : nullptr;
    if (!fields) {
      ++entry;
      continue;
    }
    const double fraction = status.progress;
    int percent = static_cast<int>(fraction * 100.0);
    if (percent > 100) percent = 100;
    if (percent < 0) percent = 0;
    fields->progressPercent = percent;
    auto* text = dynamic_cast<CControlBaseFont*>(RowControl(grid, index, kRowPercent));
    if (text) {
      if (fraction != 0) {
        CString title;
        title.Format(L"%d%s", percent, L"%");
        text->SetTitle(title);
      }
      text->SetHidden(fraction == 0);
    }
    if (status.state == XL_STATE_FAILED) {
      // The download manager drops the failed task; the row offers its button again.
      Warn("Vandrel", "[%s(%d)] %S %d", __FILE__, __LINE__, L"下载失败", entry->task);
      entry = m_runningDownloads.erase(entry);
      fields->progressPercent = 0;
      ShowRowFailure(grid, index, L"下载失败");
      continue;
    }
    if (status.state == XL_STATE_FINISHED) {
      m_runningDownloads.erase(entry);
      fields->progressPercent = 0;
      if (text) text->SetHidden(TRUE);
      CString path;
      const BOOL fits = MakeFinishedInstallerPath(status.fileName, path);
      if (fits)
        CompanionLibrary::Get().RunInstaller(path, 0, nullptr);
      else
        Warn("Vandrel", "[%s(%d)] %S %S", __FILE__, __LINE__, L"安装程序路径超过260个字符，没有运行", status.fileName);
      if (RowControl(grid, index, kRowDelete)) {
        for (int place : {kRowDelete, kRowPause, kRowResume, kRowAction}) ShowRowControl(grid, index, place, FALSE);
        ShowRowControl(grid, index, fits ? kRowSetup : kRowAction, TRUE);
      }
      break;  // one install a tick; the others on the next ones
    }
    ++entry;
  }
  if (grid) grid->UpdateControl(TRUE, FALSE);
}
