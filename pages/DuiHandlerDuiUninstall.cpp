// CDuiHandlerDuiUninstall: the uninstall page. A tab's grid is filled when the tab becomes
// selected: the first tab ("全部软件") from the companion library's list of installed programs,
// the others from its catalogue query restricted to installed packages, twenty at most. Each row
// carries the package key that its uninstall button hands to the library.
#include "pages/DuiHandlerDuiUninstall.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

#include "controls/GridRowFields.h"
#include "pages/DuiHandlerMain.h"
#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"
#include "pages/RowControls.h"
#include "platform/Companion.h"
#include "platform/toolkit/ControlBaseFont.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"
#include "src/OtherFun.h"

namespace {

// Both the number of records asked for on the tabs after the first and the ceiling put on the
// count that comes back, so the row loop cannot run past it.
constexpr int kCategoryQueryCount = 20;
// Posted by OnUninstallDone and handled in RefillWindowProc; it carries no arguments, because the
// refill reads everything anew.
constexpr UINT kRefillMessage = WM_APP + 2;
constexpr const wchar_t* kRefillWindowClass = L"VandrelUninstallRefill";
constexpr const wchar_t* kDefaultIcon = L"skins\\Vandrel\\ico\\default.ico";

// The refill window of the page, for the library's completion callback; null while there is none.
std::atomic<HWND> g_refillWindow{nullptr};

// A fixed-size text field of a library record: up to its terminator or its end.
template <size_t N>
CString FieldText(const wchar_t (&field)[N]) {
  // wcsnlen stops at N, so a field filled to its last character without a terminator is not read
  // beyond its array.
  return CString(field, static_cast<int>(wcsnlen(field, N)));
}

SoftQuery MakeQuery(int categoryId, int count) {
  SoftQuery query{};
  query.mode = kQueryByCategory;
  query.first = 0;
  query.count = count;
  query.list = kListInstalled;
  query.id = categoryId;
  query.sort = kSortByScore;
  return query;
}

}  // namespace

// The callback gets no pointer to the page, so a message-only window stands in for it. Messages
// posted to that window from another thread are handled by the thread that created it.
CDuiHandlerDuiUninstall::CDuiHandlerDuiUninstall() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &CDuiHandlerDuiUninstall::RefillWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kRefillWindowClass;
  RegisterClassW(&wc);
  m_hRefillWindow =
      CreateWindowExW(0, kRefillWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (m_hRefillWindow) {
    // The handler pointer is stored before the window is published in the next line, so a refill
    // message posted through g_refillWindow finds its handler.
    SetWindowLongPtrW(m_hRefillWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    g_refillWindow.store(m_hRefillWindow);
  }
}

CDuiHandlerDuiUninstall::~CDuiHandlerDuiUninstall() {
  if (!m_hRefillWindow) return;
  HWND mine = m_hRefillWindow;
  // Clears the published window only if it is still this handler's, leaving a newer handler's in
  // place. A failed exchange overwrites the local copy, which is why the member is what gets
  // destroyed.
  g_refillWindow.compare_exchange_strong(mine, nullptr);
  DestroyWindow(m_hRefillWindow);
}

BOOL CDuiHandlerDuiUninstall::OnInit() { return TRUE; }

LRESULT CDuiHandlerDuiUninstall::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The base class looks first, and a nonzero answer from it ends the handling before the table is
  // consulted.
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerDuiUninstall", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerDuiUninstall> table[] = {
      {L"tabctrl.uninstall", MSG_BUTTON_DOWN, &CDuiHandlerDuiUninstall::OnTabSelected},
      {L"UninstallSoft", MSG_BUTTON_DOWN, &CDuiHandlerDuiUninstall::OnUninstallPressed},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

void CDuiHandlerDuiUninstall::OnTimer(UINT /*timerId*/, CString /*timerName*/) {}

LRESULT CDuiHandlerDuiUninstall::OnTabSelected(UINT, CString, UINT, WPARAM wParam, LPARAM) {
  return FillTab(static_cast<int>(wParam));
}

LRESULT CDuiHandlerDuiUninstall::OnUninstallPressed(UINT, CString, UINT, WPARAM, LPARAM) { return UninstallHotRow(); }

CDuiGridCtrl* CDuiHandlerDuiUninstall::FindGridInPage(CControlBase* page) {
  return CDuiHandlerMain::FindGridInPage(page);
}

CDuiGridCtrl* CDuiHandlerDuiUninstall::GetCurrentGrid() {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.uninstall"));
  if (!strip) return nullptr;
  TabItem* selected = strip->GetTabItem(strip->GetSelectedIndex());
  return selected ? FindGridInPage(selected->pControl) : nullptr;
}

// The category comes from tabIndex but the grid from the strip's selection, so tabIndex must be
// the selected tab; otherwise one category's rows would land in another tab's grid.
int CDuiHandlerDuiUninstall::FillTab(int tabIndex) {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.uninstall"));
  TabItem* item = strip ? strip->GetTabItem(tabIndex) : nullptr;
  CDuiGridCtrl* grid = GetCurrentGrid();
  if (!item || !grid) return 1;
  const int categoryId = item->nItemData1;
  CompanionLibrary& companion = CompanionLibrary::Get();

  if (tabIndex == 0) {
    // nItemData3 is the tab's installed count. It sizes the buffer, the query and the row loop
    // alike, so the three must stay equal; a negative count becomes 0 and leaves the grid empty.
    const int count = item->nItemData3 > 0 ? item->nItemData3 : 0;
    std::vector<InstalledSoftRecord> records(static_cast<size_t>(count));  // zero-filled
    const SoftQuery query = MakeQuery(categoryId, count);
    InstalledListResult result{0, records.data()};
    companion.QueryInstalledList(&query, &result);
    grid->DeleteAllRows();
    for (int i = 0; i < count; ++i) AddInstalledRow(grid, records[static_cast<size_t>(i)], i);
  } else {
    auto result = std::make_unique<SoftQueryResult>();  // zero-filled; a failed query leaves count 0
    const SoftQuery query = MakeQuery(categoryId, kCategoryQueryCount);
    companion.QuerySoftList(&query, result.get());
    // Compared as unsigned, so one test bounds both ends: 7 stays 7, 35 becomes 20, and a value
    // negative as an int also ends at 20, within what was asked for.
    const unsigned reported = static_cast<unsigned>(result->count);
    const int count =
        reported > static_cast<unsigned>(kCategoryQueryCount) ? kCategoryQueryCount : static_cast<int>(reported);
    grid->DeleteAllRows();
    for (int i = 0; i < count; ++i) AddPackageRow(grid, result->records[i]);
  }
  grid->UpdateControl(FALSE, FALSE);
  return 1;
}

void CDuiHandlerDuiUninstall::AddInstalledRow(CDuiGridCtrl* grid, const InstalledSoftRecord& record, int index) {
  CString id;
  id.Format(L"id_%d", index);
  const int row = grid->InsertRow(-1, id, 4, 0, FieldText(record.iconPath), -1, L"", 0, 0);
  // The key kept on the row is what UninstallHotRow later hands to the library.
  grid->SetRowValue(record.packageKey, row);
  grid->SetSubItem(row, 0, FieldText(record.name), FieldText(record.secondLine), TRUE, -1, 0, L"");
  // Size and score are fixed placeholders in these rows, not values taken from the record.
  grid->SetSubItem(row, 1, L"未知", L"", FALSE, -1, 0, L"");
  grid->SetSubItem(row, 3, L"--", L"", FALSE, -1, 0, L"");
  AddRowControls(grid, row, L"skins\\Vandrel\\point\\00.png");
}

void CDuiHandlerDuiUninstall::AddPackageRow(CDuiGridCtrl* grid, const SoftRecord& record) {
  const CString iconPath = FieldText(record.iconPath);
  CString icon = kDefaultIcon;
  wchar_t dir[MAX_PATH] = {};
  GetModuleDir(dir);
  char narrow[MAX_PATH] = {};
  // The file test takes a narrow string, hence the conversion to the ANSI code page. The folder
  // and the icon path are joined with no separator added, so one of them must bring it.
  WideToMultiByteBuf(CString(dir) + iconPath, narrow, MAX_PATH, CP_ACP);
  // The full path serves only for the test; the grid receives the relative one. The default icon
  // stays when the conversion gives nothing or the file is missing.
  if (narrow[0] && FileExistsA(narrow)) icon = iconPath;

  const int row = grid->InsertRow(-1, L"id_1", -1, 0, icon, -1, L"", 0, 0);
  grid->SetRowValue(record.packageKey, row);
  grid->SetSubItem(row, 0, FieldText(record.name), FieldText(record.description), TRUE, -1, 0, L"");
  CString size;
  // Dividing as double keeps the fraction: 1572864 gives "1.5 MB".
  size.Format(L"%.1f MB", static_cast<double>(record.size) / 1024 / 1024);
  grid->SetSubItem(row, 1, size, L"", FALSE, -1, 0, L"");
  CString score;
  // The score is held in tenths: 87 shows as "8.7 分", while ScoreBandImage takes the raw 87.
  score.Format(L"%.1f 分", record.score / 10.0);
  grid->SetSubItem(row, 3, score, L"", FALSE, -1, 0, L"");
  AddRowControls(grid, row, ScoreBandImage(record.score));
}

void CDuiHandlerDuiUninstall::AddRowControls(CDuiGridCtrl* grid, int row, const CString& scoreImage) {
  if (auto* point = dynamic_cast<CControlBaseFont*>(DuiSystem::CreateControlByTag(L"img", nullptr, nullptr))) {
    point->SetImageCount(1);
    point->SetName(L"Point");
    point->SetPos(L"30, 30, 92, 43", FALSE);
    point->SetImage(scoreImage);
    grid->SetSubItemControl(row, 2, point);
  }
  if (auto* button = dynamic_cast<CControlBaseFont*>(DuiSystem::CreateControlByTag(L"button", nullptr, nullptr))) {
    button->SetImageCount(3);
    // This name is the key in the dispatch table of OnDuiMessage; changed in one place only, the
    // press no longer reaches OnUninstallPressed.
    button->SetName(L"UninstallSoft");
    button->SetPos(L"-119, 20, -29, 52", FALSE);
    button->SetImage(L"skins\\Vandrel\\default\\SOFT_UNINSTALL.png");
    button->EnableEventNotify(L"mouseldown");
    grid->SetSubItemControl(row, 4, button);
  }
}

int CDuiHandlerDuiUninstall::UninstallHotRow() {
  CDuiGridCtrl* grid = GetCurrentGrid();
  if (!grid) return 1;
  // The row is the one under the mouse at the time of the press; without fields for it nothing is
  // started.
  GridRowFields* fields = GetGridRowFields(grid->GetRowRecord(grid->GetHotRow()));
  if (!fields) return 1;
  CompanionLibrary::Get().StartUninstall(fields->packageKey, 1, &OnUninstallDone);
  return 1;
}

void CDuiHandlerDuiUninstall::RefillAfterUninstall() {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.uninstall"));
  if (!strip) return;
  // The counts the strip was built with no longer hold: the first tab lists that many rows.
  auto categories = std::make_unique<SoftCategoryList>();
  // If this query fails, the tabs keep their old counts and the selected one is still refilled.
  if (CompanionLibrary::Get().GetCategoryList(kCategoriesInstalled, 0, 0, categories.get())) {
    const int n = categories->count > static_cast<uint32_t>(kMaxCategories) ? kMaxCategories
                                                                            : static_cast<int>(categories->count);
    for (int t = 0; t < strip->GetTabCount(); ++t) {
      TabItem* item = strip->GetTabItem(t);
      for (int c = 0; item && c < n; ++c) {
        // Matched by category id, not by position; a tab whose id is not in the list keeps its
        // counts.
        if (categories->categories[c].id != item->nItemData1) continue;
        item->nItemData2 = categories->categories[c].packageCount;
        item->nItemData3 = categories->categories[c].installedCount;
        break;
      }
    }
  }
  const int selected = strip->GetSelectedIndex();
  // Runs after the counts are renewed: if the first tab's count fell from 12 to 11, FillTab now
  // asks for 11 records and adds 11 rows.
  if (selected >= 0) FillTab(selected);
}

LRESULT CALLBACK CDuiHandlerDuiUninstall::RefillWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kRefillMessage) {
    auto* handler = reinterpret_cast<CDuiHandlerDuiUninstall*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (handler) handler->RefillAfterUninstall();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The exit code is ignored, so the page is refilled however the uninstall ended.
int __cdecl OnUninstallDone(int /*exitCode*/) {
  std::fputs("==Test", stdout);
  std::fflush(stdout);
  // The null test matters: PostMessageW with a null window would post to the calling thread's own
  // queue instead.
  if (HWND window = g_refillWindow.load()) PostMessageW(window, kRefillMessage, 0, 0);
  return 0;
}
