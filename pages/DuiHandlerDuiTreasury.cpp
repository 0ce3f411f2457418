// CDuiHandlerDuiTreasury: the catalogue page. Everything here runs on the UI thread (control
// messages and toolkit timer ticks), except OnTreasuryInstallDone, which the companion library
// calls on its worker thread and which only posts the reload to a window of the UI thread.
//
// ---- dispatch
// ---- page fills and paging
// ---- category strip and sort order
// ---- rows
// ---- downloads and installs
#include "pages/DuiHandlerDuiTreasury.h"

#include <atomic>
#include <cwchar>
#include <memory>

#include "pages/DuiHandlerMain.h"
#include "pages/HandlerTrace.h"
#include "pages/InstallerPath.h"
#include "pages/PageDispatch.h"
#include "pages/PageStrip.h"
#include "pages/RowControls.h"
#include "platform/Companion.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiComboBox.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"
#include "platform/toolkit/DuiText.h"
#include "src/OtherFun.h"

// The handler that reloads go to: set by the constructor, cleared by the destructor, and replaced
// when a newer handler is constructed.
CDuiHandlerDuiTreasury* g_TreasuryHandler = nullptr;

namespace {

// Used three ways that must agree: the step from page number to first record, the count asked of
// the library, and the limit on the rows read from its answer.
constexpr int kPageSize = 20;
constexpr int kStripGroup = 11;  // category tabs shown at a time
constexpr Gdiplus::ARGB kCountMarkColour = 0xFF00FF00;
constexpr UINT kReloadMessage = WM_APP + 2;
constexpr const wchar_t* kReloadWindowClass = L"VandrelTreasuryReload";
constexpr const wchar_t* kFallbackIcon = L"skins\\icon\\vandrel.png";
constexpr const wchar_t* kButtonPos = L"-103, 20, -13, 52";

// The window of the UI thread that takes the install-done reloads; read by the worker thread.
std::atomic<HWND> g_reloadWindow{nullptr};

// A posted message is delivered on the thread that created the window, which turns the worker's
// notice into a call on the UI thread, where the controls may be touched. The handler is tested
// because the page may be gone by then.
LRESULT CALLBACK ReloadWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kReloadMessage) {
    if (g_TreasuryHandler) g_TreasuryHandler->ReloadFirstPage();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Must run on the UI thread, whose message loop then serves the window. HWND_MESSAGE makes it a
// message-only window, never visible and not reached by broadcasts. If creation fails the handle
// is null, and OnTreasuryInstallDone then posts nothing.
HWND CreateReloadWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ReloadWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kReloadWindowClass;
  RegisterClassW(&wc);  // fails harmlessly when the class exists already
  return CreateWindowExW(0, kReloadWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// A record's text field: up to its terminator, never past the room it has.
CString RecordText(const wchar_t* field, size_t room) {
  // A field filled to its last character has no terminator: with room for 128 and 128 characters
  // in use the length is 128. The copy into a wstring supplies the terminator that the CString
  // constructor needs.
  size_t length = wcsnlen(field, room);
  std::wstring text(field, length);
  return CString(text.c_str());
}

}  // namespace

CDuiHandlerDuiTreasury::CDuiHandlerDuiTreasury() {
  g_TreasuryHandler = this;
  // One window serves successive handlers: a second one constructed while the first still lives
  // takes over the reloads and keeps the existing window.
  if (!g_reloadWindow.load()) g_reloadWindow = CreateReloadWindow();
}

CDuiHandlerDuiTreasury::~CDuiHandlerDuiTreasury() {
  // When a newer handler has taken over, the pointer and the window belong to it, and the older
  // one must leave both alone.
  if (g_TreasuryHandler != this) return;
  g_TreasuryHandler = nullptr;
  // The handle is taken out of the atomic before the window goes, so a worker that reads it from
  // then on finds null. Windows lets only the creating thread destroy a window, so the handler
  // must be destroyed on the UI thread.
  if (HWND window = g_reloadWindow.exchange(nullptr)) DestroyWindow(window);
}

// ---- dispatch

BOOL CDuiHandlerDuiTreasury::OnInit() { return TRUE; }

LRESULT CDuiHandlerDuiTreasury::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerDuiTreasury", uID, name, msg, wParam, lParam);
  // Row buttons are offered to m_downloads before the table is searched. The grid is passed as a
  // function, so it is looked up only if OnRowButton asks for it.
  if (m_downloads.OnRowButton(name, msg, [this] { return GetCurrentGrid(); })) return 1;
  static const DispatchRow<CDuiHandlerDuiTreasury> table[] = {
      {L"combobox.sort", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::OnSortChanged},
      {L"tabctrl.controls", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::OnCategorySelected},
      {L"button.pagedown", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnCategoryStripNext},
      {L"button.pageup", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnCategoryStripPrev},
      {L"soft.pagedown", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnNextPageGroup},
      {L"soft.pageup", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPrevPageGroup},
      {L"1", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"2", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"3", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"4", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"5", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"6", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"7", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"8", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"9", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"10", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

// ---- page fills and paging

CDuiGridCtrl* CDuiHandlerDuiTreasury::FindGridInPage(CControlBase* page) {
  return CDuiHandlerMain::FindGridInPage(page);
}

CDuiGridCtrl* CDuiHandlerDuiTreasury::GetCurrentGrid() {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.controls"));
  if (!strip) return nullptr;
  TabItem* item = strip->GetTabItem(strip->GetSelectedIndex());
  return item ? FindGridInPage(item->pControl) : nullptr;
}

// The one path behind category, page and reload fills. It builds the query from the tab item,
// resets the strip and the description unless a page button was pressed, runs the query, then
// replaces the rows. Without a tab item the query stays zeroed. The result is 0 only when the
// pressed page button cannot be found.
LRESULT CDuiHandlerDuiTreasury::FillPage(FillKind kind, WPARAM tabIndex, const CString& buttonName) {
  SoftQuery query{};
  auto result = std::make_unique<SoftQueryResult>();  // zero-filled: untouched, it shows no rows
  auto* strip = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.controls"));
  TabItem* item = nullptr;
  // A category message names its tab, while the other kinds use the selected one. GetCurrentGrid
  // below goes by the selection in each case, so the tab must already be selected when its message
  // arrives, or the rows would land in another tab's grid.
  if (strip)
    item =
        strip->GetTabItem(kind == FillKind::kCategorySelected ? static_cast<int>(tabIndex) : strip->GetSelectedIndex());
  CString description, countText;
  if (item) {
    int first = 0;
    if (kind == FillKind::kPageButton) {
      auto* button = dynamic_cast<CControlBaseFont*>(FindControl(buttonName));
      if (!button) return 0;
      // The title holds the page number, while the control's name is only its place in the strip.
      // Title "13" gives (13 - 1) * 20 = 240, the first record of page 13.
      first = (LeadingNumber(button->GetTitle()) - 1) * kPageSize;
    }
    query.mode = kQueryByCategory;
    query.first = first;
    query.count = kPageSize;
    query.list = kListCatalogue;
    // The tab item carries its category in two numbers: nItemData1 is the id to query, nItemData2
    // the count of programs, which the description shows and the page strip is reset with.
    query.id = item->nItemData1;
    query.sort = m_sortOrder;
    description.Format(L"%s%s%d%s", item->strTitle.GetString(), L"共", item->nItemData2, L"款软件");
    countText.Format(L"%d", item->nItemData2);
  }
  // A page button stays within its category, so description and strip remain as they are.
  // Resetting here would throw the user from a later group of pages back to the first one.
  if (kind != FillKind::kPageButton) {
    if (item) ResetPageButtons(item);
    if (auto* describe = dynamic_cast<CDuiText*>(FindControl(L"describe"))) {
      describe->SetTitle(description);
      describe->SetMarkText(countText, kCountMarkColour, 0);
    }
  }

  CDuiGridCtrl* grid = GetCurrentGrid();
  if (!grid) return 1;
  // A failed query is only logged and the fill goes on with what the result holds; if that is
  // still zeroed, the grid ends up empty.
  if (!CompanionLibrary::Get().QuerySoftList(&query, result.get()))
    Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"获取软件信息失败");
  // Comparing as unsigned bounds the count on both sides: 35 becomes 20, and so does a negative
  // count, which turns into a very large number. The loop below therefore reads at most twenty
  // records.
  const unsigned count = static_cast<unsigned>(result->count) > static_cast<unsigned>(kPageSize)
                             ? static_cast<unsigned>(kPageSize)
                             : static_cast<unsigned>(result->count);
  // The old rows go only after the query has returned, so they stay in the grid while it runs.
  grid->DeleteAllRows();
  const bool timed = kind != FillKind::kPageButton;
  const DWORD started = timed ? GetTickCount() : 0;
  // After a page button, an installer on disk decides the row's button whatever the state; after
  // the other fills, an installed or updatable program keeps its own button.
  const SetupRule rule = kind == FillKind::kPageButton ? SetupRule::kWhenPresent : SetupRule::kUnlessInstalled;
  // Once a fill: every row looks for its icon and its installer in the same folders.
  RowFolders folders = ReadRowFolders();
  for (unsigned i = 0; i < count; ++i) BuildRow(grid, result->records[i], static_cast<int>(i), rule, folders);
  if (kind == FillKind::kPageButton)
    grid->UpdateControl(TRUE, FALSE);
  else if (kind == FillKind::kReload)
    grid->UpdateControl(FALSE, FALSE);
  if (timed)
    Warn("Vandrel", "[%s(%d)] %S Time[%d]", __FILE__, __LINE__, L"绘制图片",
         static_cast<int>(GetTickCount() - started));
  return 1;
}

// LRESULT OnCategorySelected("tabctrl.controls", wParam = the new tab): its first page. 1.
LRESULT CDuiHandlerDuiTreasury::OnCategorySelected(UINT, CString, UINT, WPARAM wParam, LPARAM) {
  return FillPage(FillKind::kCategorySelected, wParam, L"");
}

// LRESULT OnPageButton("1".."10", title = page number): that page. 1, or 0 without the button.
LRESULT CDuiHandlerDuiTreasury::OnPageButton(UINT, CString name, UINT, WPARAM, LPARAM) {
  return FillPage(FillKind::kPageButton, 0, name);
}

// Both a new sort order and a finished install end here. The selected category stays, but the user
// returns to page one and the page buttons start over.
void CDuiHandlerDuiTreasury::ReloadFirstPage() { FillPage(FillKind::kReload, 0, L""); }

void CDuiHandlerDuiTreasury::ResetPageButtons(TabItem* item) {
  if (item) Strip().Reset(item->nItemData2);
}

// LRESULT OnNextPageGroup("soft.pagedown"): the page buttons step ten pages forward. 1.
LRESULT CDuiHandlerDuiTreasury::OnNextPageGroup(UINT, CString, UINT, WPARAM, LPARAM) {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.controls"));
  TabItem* item = strip ? strip->GetTabItem(strip->GetSelectedIndex()) : nullptr;
  const PageStrip pages = Strip();
  // The strip's position is read back from the button titles. -1 stands for a last button without
  // a page number; then there is no further group and the strip stays. Only the buttons change
  // here: the rows remain until a page button is pressed.
  const int lastShown = pages.TitledPage(PageStrip::kButtons - 1, -1);
  if (item && lastShown >= 0) pages.StepForward(lastShown, item->nItemData2);
  return 1;
}

// LRESULT OnPrevPageGroup("soft.pageup"): the page buttons step ten pages back. 1.
LRESULT CDuiHandlerDuiTreasury::OnPrevPageGroup(UINT, CString, UINT, WPARAM, LPARAM) {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.controls"));
  TabItem* item = strip ? strip->GetTabItem(strip->GetSelectedIndex()) : nullptr;
  const PageStrip pages = Strip();
  const int firstShown = pages.TitledPage(0, -1);
  // Stepping back needs no program count, unlike stepping forward, because the pages before the
  // first one shown are known to exist.
  if (item && firstShown >= 0) pages.StepBack(firstShown);
  return 1;
}

PageStrip CDuiHandlerDuiTreasury::Strip() { return PageStrip(this, 1, L"soft.pageup", L"soft.pagedown"); }

// ---- category strip and sort order

// LRESULT OnCategoryStripNext("button.pagedown"): the next eleven category tabs. 1.
LRESULT CDuiHandlerDuiTreasury::OnCategoryStripNext(UINT, CString, UINT, WPARAM, LPARAM) {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.controls"));
  if (!strip) return 1;
  // The strip moves by hiding tabs from the left, so the first visible tab marks where the current
  // group begins.
  const int count = strip->GetTabCount();
  int first = 0;
  for (int i = 0; i < count; ++i)
    if (strip->IsTabVisible(i)) {
      first = i;
      break;
    }
  // With 30 tabs the first press hides 0 to 10 and the second 11 to 21. Then 30 - 22 = 8 tabs are
  // left, no more than a group, and a further press changes nothing, so the strip does not run
  // empty.
  if (count - first > kStripGroup)
    for (int i = first; i < first + kStripGroup; ++i) strip->SetTabVisible(i, FALSE);
  return 1;
}

// LRESULT OnCategoryStripPrev("button.pageup"): the eleven category tabs before the first shown. 1.
LRESULT CDuiHandlerDuiTreasury::OnCategoryStripPrev(UINT, CString, UINT, WPARAM, LPARAM) {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.controls"));
  if (!strip) return 1;
  const int count = strip->GetTabCount();
  int first = -1;
  for (int i = 0; i < count && first < 0; ++i)
    if (strip->IsTabVisible(i)) first = i;
  // Tabs are hidden in whole groups, so first is a multiple of eleven and the start of the loop
  // cannot fall below 0: from 22, tabs 11 to 21 come back. At 0, or with no visible tab (-1),
  // nothing happens.
  if (first > 0)
    for (int i = first - kStripGroup; i < first; ++i) strip->SetTabVisible(i, TRUE);
  return 1;
}

// LRESULT OnSortChanged("combobox.sort"): value "1" or "2" the first two orders, any other the
// third; the selected category's first page again. 1.
LRESULT CDuiHandlerDuiTreasury::OnSortChanged(UINT, CString, UINT, WPARAM, LPARAM) {
  auto* combo = dynamic_cast<CDuiComboBox*>(FindControl(L"combobox.sort"));
  if (!FindControl(L"tabctrl.controls") || !combo) return 1;
  const CString value = combo->GetComboValue();
  // Kept in the member, so the page buttons and later category fills use the same order. It has to
  // be set before the reload, which reads it for its query.
  m_sortOrder = value == L"1" ? kSortByScore : value == L"2" ? kSortByName : kSortByReleaseDate;
  ReloadFirstPage();
  return 1;
}

// ---- rows

void CDuiHandlerDuiTreasury::PlaceScoreImage(CControlBase* image, CDuiGridCtrl* grid, CString& scoreImagePath, int band,
                                             int row) {
  // On this early return the caller's path stays as it was; BuildRow passes an empty one and
  // stores it with the row even then.
  if (!image || !grid) return;
  // The path goes back to the caller, which keeps it with the row. A score of 87 comes in as band
  // 8 and names Score_8.png.
  scoreImagePath.Format(L"skins\\Vandrel\\point\\Score_%d.png", band);
  if (auto* font = dynamic_cast<CControlBaseFont*>(image)) {
    font->SetImageCount(1);
    font->SetImage(scoreImagePath);
  }
  image->SetName(L"Point");
  image->SetPos(L"30, 30, 92, 43", FALSE);
  grid->SetSubItemControl(row, 2, image);
}

CDuiHandlerDuiTreasury::RowFolders CDuiHandlerDuiTreasury::ReadRowFolders() {
  RowFolders folders;
  folders.downloads = ReadSettingDownLoadPath();
  // Zeroed first, so the folder is empty text if GetModuleDir writes nothing.
  wchar_t moduleDir[MAX_PATH] = {};
  GetModuleDir(moduleDir);
  folders.module = moduleDir;
  return folders;
}

// Turns one record into a grid row: texts and stored values first, then the score image, then the
// state that picks the action button, and last the controls of the action column. The folders
// argument is changed, as it collects the icon checks of the whole fill.
void CDuiHandlerDuiTreasury::BuildRow(CDuiGridCtrl* grid, const SoftRecord& record, int index, SetupRule rule,
                                      RowFolders& folders, RowLook look) {
  // Each number is the room of that field in characters and must follow the record's layout, since
  // RecordText reads up to that limit when it meets no terminator.
  const CString name = RecordText(record.name, 680);
  const CString url = RecordText(record.downloadUrl, 128);
  const CString description = RecordText(record.description, 1024);
  const CString iconPath = RecordText(record.iconPath, 520);

  // The icon lies under the executable's folder; the record's path begins with its separator.
  auto icon = folders.icons.find(iconPath);
  // The disk is asked once for each distinct icon path in a fill. The answer is kept even when the
  // file is missing, so rows sharing an absent icon do not look for it again.
  if (icon == folders.icons.end())
    icon = folders.icons.emplace(iconPath, LocalFileExists(folders.module + iconPath) != FALSE).first;
  const CString iconText = icon->second ? iconPath : CString(kFallbackIcon);

  // The size is converted to floating point before scaling, so the fraction survives: 5767168
  // bytes give "5.5 MB".
  const double sizeMb = static_cast<double>(record.size) * (1.0 / 1024) * (1.0 / 1024);
  const double score = record.score / 10.0;
  // Integer division, unlike the line above: a record score of 87 is shown as 8.7 but falls in
  // band 8.
  const int band = record.score / 10;
  int state = CompanionLibrary::Get().GetSoftState(record.softId);

  CString rowId, sizeText, scoreText, softIdText;
  // The index keeps ids apart within a page even if the same software comes up twice: software 57
  // in the fourth row is "id_3_57".
  rowId.Format(L"id_%d_%d", index, record.softId);
  sizeText.Format(L"%.1f MB", sizeMb);
  scoreText.Format(L"%.1f 分", score);
  const int row = grid->InsertRow(-1, rowId, -1, 0, iconText, -1, L"", -1, 0);
  softIdText.Format(L"%d", record.softId);

  grid->SetSubItem(row, 0, name, description, TRUE);
  grid->SetSubItem(row, 1, sizeText, L"", FALSE);
  // These values stay with the row because the record does not: FillPage frees the whole query
  // result when it returns, while the row's buttons can be pressed long after.
  grid->SetRowUrl(url, row);
  grid->SetRowValue(record.packageKey, row);
  grid->SetRowIconPath(iconText, row);
  grid->SetRowSizeText(sizeText, row);
  grid->SetRowScoreText(scoreText, row);
  grid->SetRowDescription(description, row);
  grid->SetRowSoftId(softIdText, row);

  CString scoreImagePath;
  PlaceScoreImage(DuiSystem::CreateControlByTag(L"img", nullptr, nullptr), grid, scoreImagePath, band, row);
  if (look == RowLook::kSearch) {
    // The search rows show the score's band image, and name the same file.
    scoreImagePath = ScoreBandImage(record.score);
    if (auto* point = dynamic_cast<CControlBaseFont*>(grid->GetSubItemControl(row, 2, 0)))
      point->SetImage(scoreImagePath);
  }
  grid->SetRowScoreImage(scoreImagePath, row);
  grid->SetSubItem(row, 3, scoreText, L"", FALSE);

  CString installerPath;
  // The file is looked for only once a path could be made. It is found only under the name that
  // BuildDownloadFileName derives from this URL and name, so a renamed installer does not count.
  const BOOL present = MakeInstallerPath(folders.downloads, BuildDownloadFileName(url, name), installerPath) &&
                       LocalFileExists(installerPath);
  // For an installed program whose installer is still on disk, a category fill keeps "OpenSoft",
  // whereas a page button fill switches to "Setup".
  if (present && (rule == SetupRule::kWhenPresent || (state != kRowInstalled && state != kRowUpdatable)))
    state = kRowInstallerReady;

  const wchar_t* actionName = nullptr;
  const wchar_t* actionImage = nullptr;
  switch (state) {
    case kRowInstalled:
      actionName = L"OpenSoft";
      actionImage = L"skins\\Vandrel\\default\\OPEN_SOFT.png";
      break;
    case kRowUpdatable:
      actionName = L"UpdateSoft";
      actionImage = L"skins\\Vandrel\\default\\SOFT_UPDATE.png";
      break;
    case kRowNotInstalled:
      actionName = L"SetupSoft";
      actionImage = L"skins\\Vandrel\\default\\ONE_KEY_SETUP.png";
      break;
    case kRowInstallerReady:
      actionName = L"Setup";
      actionImage = L"skins\\Vandrel\\default\\SETUP_VNDL.png";
      break;
    default:  // a state the page does not know: a button without name or image, which nothing answers
      break;
  }
  // One control of the action column as CreateRowControl takes it. A null image on a button occurs
  // only for the action button of an unknown state, which the loop below relies on.
  struct Part {
    const wchar_t* tag;
    const wchar_t* name;
    const wchar_t* pos;
    const wchar_t* image;
    BOOL hidden;
    BOOL mouseDown;
  };
  // All but the action button start hidden. Several share a place: StartUpdate and PauseUpdate
  // have the same rectangle, as do the hidden Setup and the action button, so only one of each
  // pair can usefully be shown at a time.
  const Part parts[] = {
      {L"button", actionName, kButtonPos, actionImage, FALSE, TRUE},
      {L"button", L"StartUpdate", L"98, 28, 114, 44", L"skins\\Vandrel\\default\\VNDL_BEGIN.png", TRUE, TRUE},
      {L"button", L"DelUpdate", L"144, 28, 160, 44", L"skins\\Vandrel\\default\\VNDL_DEL.png", TRUE, TRUE},
      {L"button", L"PauseUpdate", L"98, 28, 114, 44", L"skins\\Vandrel\\default\\VNDL_PAUSE.png", TRUE, TRUE},
      {L"button", L"Setup", kButtonPos, L"skins\\Vandrel\\default\\SETUP_VNDL.png", TRUE, TRUE},
      {L"text", nullptr, L"-170, 28, -110, 52", nullptr, TRUE, FALSE},
  };
  for (const Part& part : parts) {
    // A search row of a state the page does not know has no action button at all.
    if (&part == &parts[0] && look == RowLook::kSearch && actionName == nullptr) continue;
    CControlBase* control = CreateRowControl(part.tag, part.name, part.pos, part.image, part.hidden, part.mouseDown);
    if (control && part.image == nullptr && part.tag[0] == L'b') {
      // The unknown state's button keeps three frames and no image, as every row button does.
      if (auto* font = dynamic_cast<CControlBaseFont*>(control)) font->SetImageCount(3);
    }
    if (control) grid->SetSubItemControl(row, kRowActionColumn, control);
  }
}

// ---- downloads and installs

void CDuiHandlerDuiTreasury::OnTimer(UINT timerId, CString /*timerName*/) {
  // Ticks of other timers are ignored. The grid is looked up again on each tick, since the user
  // may have changed the category in between.
  if (m_downloads.IsProgressTimer(timerId)) m_downloads.Poll(GetCurrentGrid());
}

int __cdecl OnTreasuryInstallDone(int /*result*/) {
  // Runs on the library's worker thread, so it touches no control and does not wait for the
  // reload. The null test matters: PostMessageW with a null window would post to the calling
  // thread's own queue instead.
  if (HWND window = g_reloadWindow.load()) PostMessageW(window, kReloadMessage, 0, 0);
  return 0;
}
