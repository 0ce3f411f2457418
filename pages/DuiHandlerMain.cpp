// CDuiHandlerMain: the main window's handler: page handlers, the companion library's load
// poll, the category strips, page switches, the modal dialogs and the hand-over of a second
// instance.
#include "pages/DuiHandlerMain.h"

#include <cwchar>

#include "pages/DuiHandlerDuiDownload.h"
#include "pages/DuiHandlerDuiTreasury.h"
#include "pages/DuiHandlerDuiUninstall.h"
#include "pages/DuiHandlerDuiUpdate.h"
#include "pages/DuiHandlerHome.h"
#include "pages/DuiHandlerSearch.h"
#include "pages/DuiHandlerSetting.h"
#include "pages/DuiHandlerSuggest.h"
#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"
#include "pages/RegConfig.h"
#include "pages/SiteSettings.h"
#include "platform/Companion.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"
#include "runtime/wkeview/DuiWkeView.h"

namespace {

// Posted by ShowLoginDialog and handled in UiWindowProc. The WM_APP range keeps it clear of the
// system's own messages.
constexpr UINT kShowLoginMessage = WM_APP + 1;
constexpr const wchar_t* kUiWindowClass = L"VandrelMainHandlerUi";

// One function type for handler classes that each have a SetDialog of their own. The cast is
// unchecked, so a handler must be paired with the instantiation for its own class, as the page
// table and the two dialog openers do.
template <class Handler>
void SetHandlerDialog(CDuiHandler* handler, CDlgBase* dlg) {
  static_cast<Handler*>(handler)->SetDialog(dlg);
}

// Compares whole names: "11" and "20" match, while "10", "21" and "011" do not.
bool IsSearchPageButton(const CString& name) {
  for (int i = 11; i <= 20; ++i) {
    wchar_t text[8];
    swprintf(text, 8, L"%d", i);
    if (name == text) return true;
  }
  return false;
}

}  // namespace

CDuiHandlerMain::CDuiHandlerMain() { InitializeCriticalSection(&m_csList); }

CDuiHandlerMain::~CDuiHandlerMain() {
  // DestroyWindow works only on the thread that created the window, so the handler has to be
  // destroyed on the thread that ran OnInit.
  if (m_hUiWindow) DestroyWindow(m_hUiWindow);
  DeleteCriticalSection(&m_csList);
}

BOOL CDuiHandlerMain::OnInit() {
  m_uTimerId = DuiSystem::AddTimer(100, L"", TRUE);
  Trace("Vandrel", "[%s(%d)] ======>CDuiHandlerMain::OnInit[%d]", __FILE__, __LINE__, GetTickCount());

  // OnInit runs on the UI thread; the window it makes receives what other threads hand over.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &CDuiHandlerMain::UiWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kUiWindowClass;
  // The result can be ignored: if the class is already registered, this call fails and
  // CreateWindowExW still finds the class by its name.
  RegisterClassW(&wc);
  m_hUiWindow = CreateWindowExW(0, kUiWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);

  CDuiObject* root = m_pDlg;
  struct Page {
    CDuiHandler* handler;
    const wchar_t* control;
    // Whether OnInit is called here; the treasury page is only registered.
    bool init;
    void (*setDialog)(CDuiHandler*, CDlgBase*);
  };
  const Page pages[] = {
      {new CDuiHandlerHome, L"tab.home", true, &SetHandlerDialog<CDuiHandlerHome>},
      {new CDuiHandlerDuiTreasury, L"tab.treasury", false, &SetHandlerDialog<CDuiHandlerDuiTreasury>},
      {new CDuiHandlerDuiUpdate, L"tab.update", true, &SetHandlerDialog<CDuiHandlerDuiUpdate>},
      {new CDuiHandlerDuiUninstall, L"tab.uninstall", true, &SetHandlerDialog<CDuiHandlerDuiUninstall>},
      {new CDuiHandlerDuiDownload, L"tab.download", true, &SetHandlerDialog<CDuiHandlerDuiDownload>},
      {new CDuiHandlerSearch, L"tab.search", true, &SetHandlerDialog<CDuiHandlerSearch>},
  };
  for (const Page& page : pages) {
    // The page's OnInit comes last, when its dialog is set and it is registered; the home page's
    // already looks up controls and starts its timer there.
    page.setDialog(page.handler, m_pDlg);
    DuiSystem::RegisterHandler(root, page.handler, page.control, FALSE);
    if (page.init) page.handler->OnInit();
  }
  // The home page's scripts reach the program only where the skin has the web view's tab.
  if (m_pDlg && m_pDlg->FindControl(L"tab_wkeview")) BindScriptFunctions();
  // A missing search box is only logged; start-up goes on without it.
  if (!FindControl(L"edit-search")) Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"主窗口缺少搜索框 edit-search");
  return TRUE;
}

// The order decides who answers: the base class first, then a second instance's message and the
// skin window, then the table, and last the checks that do not fit a single name and message pair
// or come after it. An answer of 0 means not handled.
LRESULT CDuiHandlerMain::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerMain", uID, name, msg, wParam, lParam);

  if (uID == ID_INSTANCE_MESSAGE) return ActivateMainWindow(uID, name, msg, wParam, lParam);
  if (name == L"skin.wnd") return OnSkinWindow(uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerMain> table[] = {
      {L"item_setting", MSG_BUTTON_UP, &CDuiHandlerMain::OpenSettingsDialog},
      {L"item_suggest", MSG_BUTTON_UP, &CDuiHandlerMain::OpenSuggestDialog},
      {L"tray.icon", MSG_BUTTON_DOWN, &CDuiHandlerMain::ShowLoginDialog},
      {L"tabctrl.main", MSG_BUTTON_DOWN, &CDuiHandlerMain::OnMainTabChanged},
      {L"edit-search", MSG_BUTTON_DOWN, &CDuiHandlerMain::OnSearch},
  };
  // Kept apart from the result because a matched operation may itself return 0, as
  // OnMainTabChanged does without its tab control; such a message must not go on to the checks
  // below.
  bool matched = false;
  LRESULT result = DispatchByTable(this, table, uID, name, msg, wParam, lParam, &matched);
  if (matched) return result;
  if (msg == MSG_MOUSE_MOVE) return OnMouseOver(uID, name, msg, wParam, lParam);
  if (name == L"button.back" && msg == MSG_BUTTON_UP) return ReloadHomePage(uID, name, msg, wParam, lParam);
  if (msg == MSG_MOUSE_LDOWN && IsSearchPageButton(name)) return OnSearchPageButton(uID, name, msg, wParam, lParam);
  return 0;
}

// Fills the pages in two stages. The first data fills all three lists once; the end of the load
// refreshes the update tree and the uninstall strip, opens the home page and stops the poll. The
// catalogue strip is not filled again, since LoadCategoryTabs adds tabs without removing the old
// ones.
void CDuiHandlerMain::OnTimer(UINT timerId, CString /*timerName*/) {
  if (timerId == 0 || timerId != m_uTimerId) return;
  CompanionLibrary& companion = CompanionLibrary::Get();
  int flags = companion.GetLoadFlags() & 0xFF;
  // The companion library's flag can stay set over many ticks; bit 0 of m_nFillFlags limits this
  // block to the first of them.
  if ((flags & kLoadFirstData) && !(m_nFillFlags & 1)) {
    m_nFillFlags |= 1;
    FillUpdateTree(m_pDlg);
    FillUninstallTabs(m_pDlg);
    FillCatalogueTabs(m_pDlg);
  }
  // Read again because the load may have ended during the fills above; both stages can then run in
  // the same tick.
  flags = companion.GetLoadFlags() & 0xFF;
  if (flags & kLoadFinished) {
    DuiSystem::RemoveTimer(m_uTimerId);
    // With the id at 0, the check at the top turns away a tick that still arrives.
    m_uTimerId = 0;
    FillUpdateTree(m_pDlg);
    FillUninstallTabs(m_pDlg);
    ShowHomePage(m_pDlg);
  }
}

// The category query runs whether or not the strip exists.
void CDuiHandlerMain::LoadCategoryTabs(CControlBase* stripControl, int kind, const wchar_t* templateName) {
  SoftCategoryList list{};
  CompanionLibrary::Get().GetCategoryList(kind, 0, 0, &list);
  auto* strip = dynamic_cast<CDuiTabCtrl*>(stripControl);
  if (!strip) return;
  // Compared as unsigned before the cast: a count of 0xFFFFFFFF gives kMaxCategories, where a cast
  // first would give -1 and no tabs. The limit also keeps the loop inside list.categories.
  const int count = list.count > static_cast<uint32_t>(kMaxCategories) ? kMaxCategories : static_cast<int>(list.count);
  for (int i = 0; i < count; ++i) {
    strip->LoadTabsFromXml(templateName);
    // Takes tab i to be the one just loaded, which holds only if the strip was empty at the start
    // and each load adds one tab. Callers that refill a strip must therefore empty it first.
    TabItem* item = strip->GetTabItem(i);
    if (!item || !item->pControl) continue;
    const SoftCategory& category = list.categories[i];
    wchar_t title[65] = {};
    wcsncpy(title, category.name, 64);  // a name of 64 characters has no terminator of its own
    item->strTitle = title;
    item->nImageIndex = 0;
    item->nItemData1 = category.id;
    item->nItemData2 = category.packageCount;
    item->nItemData3 = category.installedCount;
  }
  strip->SelectTab(0);
  strip->UpdateControl(TRUE, FALSE);
}

// Does not clear the strip, so a second call would add the categories after the existing tabs and
// write the titles to the wrong ones. OnTimer calls it once.
void CDuiHandlerMain::FillCatalogueTabs(CDlgBase* dlg) {
  if (!dlg) return;
  LoadCategoryTabs(dlg->FindControl(L"tabctrl.controls"), kCategoriesCatalogue, L"tab_ext_treasury");
}

void CDuiHandlerMain::FillUninstallTabs(CDlgBase* dlg) { RebuildUninstallTabs(dlg); }

void CDuiHandlerMain::DeleteAllUninstallTabs() {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(m_pDlg ? m_pDlg->FindControl(L"tabctrl.uninstall") : nullptr);
  if (!strip) return;
  // From the last tab to the first, so that a deletion does not shift the indexes still to be
  // visited.
  for (int i = strip->GetTabCount() - 1; i >= 0; --i) {
    if (CDuiGridCtrl* grid = GetUninstallGrid()) grid->DeleteAllRows();
    strip->DeleteTab(i);
  }
}

// Deleting comes first because LoadCategoryTabs counts its tabs from index 0.
void CDuiHandlerMain::RebuildUninstallTabs(CDlgBase* dlg) {
  if (!dlg) return;
  DeleteAllUninstallTabs();
  LoadCategoryTabs(dlg->FindControl(L"tabctrl.uninstall"), kCategoriesInstalled, L"tab_ext_uninstall");
}

// Looks at direct children only; a grid nested deeper in the page is not found.
CDuiGridCtrl* CDuiHandlerMain::FindGridInPage(CControlBase* page) {
  if (!page) return nullptr;
  for (CControlBase* child : page->GetControls())
    if (child && child->IsClassTag(L"gridctrl")) return dynamic_cast<CDuiGridCtrl*>(child);
  return nullptr;
}

// The grid belongs to the selected tab, so the answer changes with the selection; null without a
// strip, a selected tab or a grid in it.
CDuiGridCtrl* CDuiHandlerMain::GetUninstallGrid() {
  auto* strip = dynamic_cast<CDuiTabCtrl*>(m_pDlg ? m_pDlg->FindControl(L"tabctrl.uninstall") : nullptr);
  if (!strip) return nullptr;
  TabItem* item = strip->GetTabItem(strip->GetSelectedIndex());
  return item ? FindGridInPage(item->pControl) : nullptr;
}

// CDuiHandlerHome already asks for this URL once its loading page is done; this is a further
// navigation, made when the companion library has finished loading.
void CDuiHandlerMain::ShowHomePage(CDlgBase* dlg) {
  if (!dlg || !dlg->FindControl(L"tab.home")) return;
  auto* browser = dynamic_cast<CDuiTabCtrl*>(dlg->FindControl(L"tabctrl.webbrowser"));
  if (!browser) return;
  browser->SelectTab(1);
  if (auto* web = dynamic_cast<CDuiWkeView*>(dlg->FindControl(L"webkit_soft"))) {
    const CString url = GetHomePageUrl();
    Trace("Vandrel", "[%s(%d)] home page %S once the catalogue has loaded", __FILE__, __LINE__, url.GetString());
    web->Navigate(url);
    web->SetDrawnValid(TRUE, 0);
  }
}

LRESULT CDuiHandlerMain::OnMainTabChanged(UINT, CString, UINT, WPARAM, LPARAM) {
  auto* tabs = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.main"));
  if (!tabs) return 0;
  tabs->UpdateControl(TRUE, FALSE);
  TabItem* item = tabs->GetTabItem(tabs->GetSelectedIndex());
  if (!item) return 1;
  const CString& page = item->strName;
  if (page == L"tab.uninstall") {
    // Rebuilt on each switch to the page, so its categories and counts come from a new query; the
    // strip's selection goes back to the first tab.
    RebuildUninstallTabs(m_pDlg);
  } else if (page == L"tab.download") {
    if (auto* downloads = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.download"))) {
      // Through tab 1 so that the download page always sees a change to its first tab.
      downloads->SelectTab(1);
      downloads->SelectTab(0);
    }
  }
  return 1;
}

// Returns only after the dialog has closed, so the message that opened it stays in progress until
// then.
int CDuiHandlerMain::RunModalDialog(const wchar_t* dlgName, CDuiObject* parent, CDuiHandler* handler,
                                    void (*setDialog)(CDuiHandler*, CDlgBase*)) {
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(dlgName, parent, L"", TRUE, 0, TRUE);
  if (!dlg) {
    // The handler was created before the dialog was known to exist and is not registered yet, so
    // it has to be freed here.
    delete handler;
    return 0;
  }
  // The handler gets its dialog before it is registered and before DoModal can send it anything.
  setDialog(handler, dlg);
  DuiSystem::RegisterHandler(dlg, handler, L"", FALSE);
  dlg->DoModal();
  // Removing the dialog detaches its handler: ticks and broadcasts no longer reach it.
  DuiSystem::RemoveDuiDialog(dlg);
  return 1;
}

LRESULT CDuiHandlerMain::OpenSettingsDialog(UINT, CString, UINT, WPARAM, LPARAM) {
  return RunModalDialog(L"dlg_setting", m_pDlg, new CDuiHandlerSetting, &SetHandlerDialog<CDuiHandlerSetting>);
}

LRESULT CDuiHandlerMain::OpenSuggestDialog(UINT, CString, UINT, WPARAM, LPARAM) {
  return RunModalDialog(L"dlg_suggest", m_pDlg, new CDuiHandlerSuggest, &SetHandlerDialog<CDuiHandlerSuggest>);
}

// PostMessageW returns at once, so the task thread does not wait for the dialog. Without the
// message-only window the click has no effect, yet it still counts as handled.
LRESULT CDuiHandlerMain::ShowLoginDialog(UINT, CString, UINT, WPARAM, LPARAM) {
  // Called on the toolkit's task thread: the dialog list belongs to the UI thread.
  if (m_hUiWindow) PostMessageW(m_hUiWindow, kShowLoginMessage, 0, 0);
  return 1;
}

// Windows runs this on the thread that created the window, which is what moves the login request
// over to the UI thread.
LRESULT CALLBACK CDuiHandlerMain::UiWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kShowLoginMessage) {
    DuiSystem::ShowDuiDialog(L"dlg_login", nullptr, L"", TRUE);
    return 0;
  }
  // Creation messages must get here too: WM_NCCREATE answered with 0 would make CreateWindowExW
  // fail.
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CDuiHandlerMain::ActivateMainWindow(UINT, CString, UINT, WPARAM, LPARAM lParam) {
  const auto* record = reinterpret_cast<const DUI_INTERPROCESS_MSG*>(lParam);
  // A record whose text is not empty is taken as handled without touching the window; a null
  // record or an empty text brings it to the front.
  if (record && record->wInfo[0] != L'\0') return 1;
  CDlgBase* dlg = DuiSystem::GetDuiDialog(L"dlg_main");
  if (dlg && dlg->GetSafeHwnd()) {
    HWND hwnd = dlg->GetSafeHwnd();
    SetForegroundWindow(hwnd);
    // SW_SHOWNORMAL restores a minimised window, and takes a maximised one back to its normal size
    // as well.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ShowWindow(hwnd, SW_SHOW);
    BringWindowToTop(hwnd);
  }
  return 1;
}

// LRESULT OnSkinWindow(msg 1: wParam int* <- kind; 2: wParam kind, lParam int* or CString* <- value;
// 3: wParam kind, lParam the value or a CString*): 1 answered, 0 for another kind or code
LRESULT CDuiHandlerMain::OnSkinWindow(UINT, CString, UINT msg, WPARAM wParam, LPARAM lParam) {
  CRegConfig reg;
  // Has a meaning for codes 2 and 3 only; for code 1 wParam is the pointer that receives the
  // answer.
  const int kind = static_cast<int>(wParam);
  switch (msg) {
    case 1:
      // A null pointer is tolerated and still answered with 1; a value missing from the registry
      // reads as 0.
      if (auto* out = reinterpret_cast<int*>(wParam))
        *out = static_cast<int>(reg.ReadDword(kSkinConfigKey, L"BkType", 0));
      return 1;
    case 2:
      if (kind == 0 || kind == 1) {
        const wchar_t* value = kind == 0 ? L"BkPicRes" : L"BkColor";
        if (auto* out = reinterpret_cast<int*>(lParam))
          *out = static_cast<int>(reg.ReadDword(kSkinConfigKey, value, 0));
        return 1;
      }
      if (kind == 2) {
        if (auto* out = reinterpret_cast<CString*>(lParam)) *out = reg.ReadString(kSkinConfigKey, L"BkPicFile", L"");
        return 1;
      }
      return 0;
    case 3:
      // Registry failures go unreported: the choice simply is not kept.
      reg.WriteDword(kSkinConfigKey, L"BkType", static_cast<DWORD>(kind));
      // Only the chosen kind's value is written. Kind 1 with lParam 255 stores BkType 1 and
      // BkColor 255, while BkPicRes and BkPicFile keep their earlier values.
      if (kind == 0) reg.WriteDword(kSkinConfigKey, L"BkPicRes", static_cast<DWORD>(lParam));
      if (kind == 1) reg.WriteDword(kSkinConfigKey, L"BkColor", static_cast<DWORD>(lParam));
      if (kind == 2) {
        const auto* file = reinterpret_cast<const CString*>(lParam);
        reg.WriteString(kSkinConfigKey, L"BkPicFile", file ? file->GetString() : nullptr);
      }
      return 1;
    default:
      return 0;
  }
}

LRESULT CDuiHandlerMain::OnMouseOver(UINT, CString, UINT, WPARAM, LPARAM) { return 1; }

// Goes to the home page's URL whatever the web view's history holds, unlike
// CDuiHandlerHome::OnBack, which steps back one page.
LRESULT CDuiHandlerMain::ReloadHomePage(UINT, CString, UINT, WPARAM, LPARAM) {
  Trace("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"***********************begin");
  if (auto* browser = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.webbrowser"))) {
    browser->SelectTab(1);
    if (auto* web = dynamic_cast<CDuiWkeView*>(FindControl(L"webkit_soft"))) web->Navigate(GetHomePageUrl());
  }
  Trace("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"***********************end");
  return 1;
}

LRESULT CDuiHandlerMain::OnSearchPageButton(UINT, CString, UINT, WPARAM, LPARAM) { return 1; }
