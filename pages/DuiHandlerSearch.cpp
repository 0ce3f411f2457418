// CDuiHandlerSearch: the search page. Everything here runs on the UI thread (control messages
// and toolkit timer ticks); the page starts no thread and takes no lock of its own.
//
// ---- dispatch
// ---- queries, header and rows
// ---- result pages and the page strip
// ---- downloads and installs
#include "pages/DuiHandlerSearch.h"

#include <memory>

#include "pages/DuiHandlerDuiTreasury.h"
#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"
#include "pages/PageStrip.h"
#include "platform/Companion.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiText.h"

namespace {

constexpr int kPageSize = 20;
constexpr int kFirstPageButton = 11;
constexpr Gdiplus::ARGB kTotalMarkColour = 0xFF00FF00;
constexpr int kKeywordRoom = 260;  // the query's keyword field, terminator included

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
  if (m_downloads.OnRowButton(name, msg, [this] { return GetGrid(); })) return 1;
  static const DispatchRow<CDuiHandlerSearch> table[] = {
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
  const PageStrip pages = Strip(this);
  pages.StepForward(pages.TitledPage(PageStrip::kButtons - 1, 0), result->total);
  return 1;
}

// LRESULT OnPrevPageGroup("soft.pageupSearch"): the strip steps ten pages back. 1.
LRESULT CDuiHandlerSearch::OnPrevPageGroup(UINT, CString, UINT, WPARAM, LPARAM) {
  const PageStrip pages = Strip(this);
  pages.StepBack(pages.TitledPage(0, kFirstPageButton));
  return 1;
}

PageStrip CDuiHandlerSearch::Strip(CDuiHandler* finder) {
  return PageStrip(finder, kFirstPageButton, L"soft.pageupSearch", L"soft.pagedownSearch");
}

// ---- downloads and installs

void CDuiHandlerSearch::OnTimer(UINT timerId, CString /*timerName*/) {
  if (m_downloads.IsProgressTimer(timerId)) m_downloads.Poll(GetGrid());
}
