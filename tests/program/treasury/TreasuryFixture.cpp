// What the catalogue page tests share (see TreasuryFixture.h).
#include "TreasuryFixture.h"

#include <cwchar>
#include <type_traits>

#include "TestSkin.h"
#include "controls/ControlClassRegistration.h"
#include "src/OtherFun.h"

BOOL FakeCompanionApi::Load() {
  CompanionLibrary::Get();  // the page's own loading of the library beside the executable
  HMODULE module = GetModuleHandleW(L"Vandrel_Fun.dll");
  if (!module) return FALSE;
  auto get = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn != nullptr;
  };
  return get(Reset, "FakeReset") && get(AddPackage, "FakeAddPackage") && get(SetQueryAnswer, "FakeSetQueryAnswer") &&
         get(SetState, "FakeSetState") && get(LastQuery, "FakeLastQuery") && get(QueryCalls, "FakeQueryCalls") &&
         get(InstallerRuns, "FakeInstallerRuns") && get(CompleteInstall, "FakeCompleteInstall") &&
         get(Launches, "FakeLaunches");
}

namespace treasury {

namespace {

// The catalogue page of the main window's skin, the parts the handler finds by name.
const wchar_t kPage[] =
    L"<div name=\"tab.treasury\" pos=\"0,0,-0,-0\">"
    L"<tabctrl name=\"tabctrl.controls\" pos=\"0,0,-56,-44\" tab-width=\"60\" tab-height=\"36\"/>"
    L"<imgbtn name=\"button.pageup\" pos=\"-52,6,+24,+24\" duimsg=\"mouseldown\"/>"
    L"<imgbtn name=\"button.pagedown\" pos=\"-26,6,+24,+24\" duimsg=\"mouseldown\"/>"
    L"<text name=\"describe\" pos=\"16,42,-200,66\" title=\"\"/>"
    L"<combobox name=\"combobox.sort\" pos=\"-176,41,+160,+26\" value=\"1\">"
    L"<item title=\"score\" value=\"1\"/><item title=\"name\" value=\"2\"/><item title=\"date\" value=\"4\"/>"
    L"<item title=\"other\" value=\"9\"/><item title=\"none\" value=\"\"/>"
    L"</combobox>"
    L"<layout name=\"treasury.pages\" pos=\"|-230,-38,|230,-10\" type=\"horizontal\" gap=\"4\">"
    L"<button name=\"soft.pageup\" width=\"54\" height=\"26\" title=\"up\" duimsg=\"mouseldown\"/>"
    L"%s"
    L"<button name=\"soft.pagedown\" width=\"54\" height=\"26\" title=\"down\" duimsg=\"mouseldown\"/>"
    L"</layout></div>";

struct ToolkitHolder {
  testskin::ToolkitFixture toolkit{"<root/>"};
};

}  // namespace

FakeCompanionApi& Fake() {
  static FakeCompanionApi api{};
  static bool loaded = api.Load();
  (void)loaded;
  return api;
}

SoftRecord MakeRecord(int softId, const std::wstring& name, const std::wstring& url, int score, int64_t size,
                      const std::wstring& icon, int key) {
  SoftRecord r{};
  r.packageKey = key ? key : softId + 100000;
  r.softId = softId;
  r.score = score;
  r.size = size;
  lstrcpynW(r.name, name.c_str(), 680);
  lstrcpynW(r.downloadUrl, url.c_str(), 128);
  std::wstring description = L"说明 " + name;
  lstrcpynW(r.description, description.c_str(), 1024);
  lstrcpynW(r.iconPath, icon.c_str(), 520);
  return r;
}

void AddPackages(int count, int firstId, const std::wstring& urlBase) {
  for (int i = 0; i < count; ++i) {
    wchar_t name[32], url[128];
    swprintf(name, 32, L"软件%d", firstId + i);
    swprintf(url, 128, L"%s%d.exe", urlBase.c_str(), firstId + i);
    SoftRecord r = MakeRecord(firstId + i, name, url);
    Fake().AddPackage(&r);
  }
}

std::wstring ExeFolder() {
  wchar_t dir[MAX_PATH] = {};
  GetModuleDir(dir);
  return dir;
}

std::wstring FreshFolder(const std::wstring& name) {
  std::wstring folder = ExeFolder() + L"\\work\\" + name;
  testskin::DeleteTree(folder.c_str());
  CreateDirectoryW((ExeFolder() + L"\\work").c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void SetDownloadFolder(const std::wstring& folder) { WriteSettingDownLoadPath(folder.c_str()); }

TreasuryPage::TreasuryPage() {
  static bool installed = false;
  if (!installed) {
    InstallProgramControls();
    installed = true;
  }
  auto* holder = new ToolkitHolder;
  m_toolkit = holder;
  CString buttons;
  for (int k = 1; k <= 10; ++k)
    buttons.AppendFormat(L"<button name=\"%d\" width=\"26\" height=\"26\" title=\"%d\" duimsg=\"mouseldown\"/>", k, k);
  CString page;
  page.Format(kPage, buttons.GetString());
  CString xml;
  xml.Format(L"<?xml version=\"1.0\"?><dlg width=\"960\" height=\"560\" crbk=\"FFFFFF\"><body>%s</body></dlg>",
             page.GetString());
  dlg = DuiSystem::CreateDuiDialog(xml, nullptr, L"", FALSE, 0, TRUE);
  if (!dlg) return;
  dlg->Create(dlg->GetIDTemplate(), nullptr);
  dlg->ShowWindow(SW_SHOW);
  testskin::PumpUntil([&] { return IsWindowVisible(dlg->m_hWnd) != FALSE; }, 5000);
  handler = new CDuiHandlerDuiTreasury;
  handler->SetDialog(dlg);
  DuiSystem::RegisterHandler(dlg, handler, L"tab.treasury", FALSE);
}

TreasuryPage::~TreasuryPage() {
  if (dlg) DuiSystem::RemoveDuiDialog(dlg);
  delete static_cast<ToolkitHolder*>(m_toolkit);
}

void TreasuryPage::AddCategories(const std::vector<Category>& categories) {
  CDuiTabCtrl* strip = Strip();
  for (size_t i = 0; i < categories.size(); ++i) {
    strip->LoadTabsFromXml(TREASURY_TAB_TEMPLATE);
    TabItem* item = strip->GetTabItem(static_cast<int>(i));
    if (!item) continue;
    item->strTitle = categories[i].title.c_str();
    item->nImageIndex = 0;
    item->nItemData1 = categories[i].id;
    item->nItemData2 = categories[i].packages;
  }
}

void TreasuryPage::Select(int tab) {
  Strip()->SelectTab(tab);
  dlg->RenderToBackBuffer();  // lays the rows' controls out where a click finds them
}

LRESULT TreasuryPage::Send(const wchar_t* name, UINT msg, WPARAM wParam) {
  CControlBase* control = Control(name);
  return handler->OnDuiMessage(control ? control->GetID() : 0, name, msg, wParam, 0);
}

void TreasuryPage::Tick() { handler->OnTimer(handler->GetProgressTimerId(), L""); }

CDuiTabCtrl* TreasuryPage::Strip() { return dynamic_cast<CDuiTabCtrl*>(Control(L"tabctrl.controls")); }

CDuiGridCtrl* TreasuryPage::Grid() { return handler->GetCurrentGrid(); }

GridRowFields* TreasuryPage::Fields(int row) {
  CDuiGridCtrl* grid = Grid();
  return grid ? GetGridRowFields(grid->GetRowRecord(row)) : nullptr;
}

CControlBase* TreasuryPage::Control(const wchar_t* name) { return dlg ? dlg->FindControl(name) : nullptr; }

CControlBase* TreasuryPage::RowControl(int row, int place) {
  CDuiGridCtrl* grid = Grid();
  return grid ? grid->GetSubItemControl(row, 4, place) : nullptr;
}

std::vector<std::wstring> TreasuryPage::ShownPageButtons() {
  std::vector<std::wstring> shown;
  for (int k = 1; k <= 10; ++k) {
    wchar_t name[8];
    swprintf(name, 8, L"%d", k);
    auto* button = dynamic_cast<CControlBaseFont*>(Control(name));
    if (button && !button->IsHidden()) shown.push_back(button->GetTitle().GetString());
  }
  return shown;
}

bool TreasuryPage::Shown(const wchar_t* name) {
  CControlBase* control = Control(name);
  return control && control->GetVisible() && !control->IsHidden();
}

std::string TreasuryPage::RowButtons(int row) {
  std::string shown;
  for (int place = 0; place < 6; ++place) {
    CControlBase* control = RowControl(row, place);
    shown += control && !control->IsHidden() ? static_cast<char>('0' + place) : '.';
  }
  return shown;
}

void TreasuryPage::PressRowControl(int row, int place) {
  dlg->RenderToBackBuffer();
  CControlBase* control = RowControl(row, place);
  if (!control) return;
  CRect rc = control->GetRect();
  LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  SendMessageW(dlg->m_hWnd, WM_MOUSEMOVE, 0, at);
  SendMessageW(dlg->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(dlg->m_hWnd, WM_LBUTTONUP, 0, at);
}

bool WaitWithoutTicks(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

}  // namespace treasury
