// What the update page tests share (see UpdateFixture.h).
#include "UpdateFixture.h"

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
  return get(Reset, "FakeReset") && get(AddUpdate, "FakeAddUpdate") && get(SetReportedCount, "FakeSetReportedCount") &&
         get(UpdateQueries, "FakeUpdateQueries") && get(InstallerRuns, "FakeInstallerRuns");
}

namespace update {

namespace {

// The update page of the main window's skin, the parts the fill and the handler find by name
// (the skin's images left out: the tests' toolkit has no resource file).
const wchar_t kDialog[] =
    L"<?xml version=\"1.0\"?><dlg width=\"960\" height=\"700\" crbk=\"FFFFFF\"><body>"
    L"<div name=\"tab.update\" pos=\"0,0,-0,-0\">"
    L"<text name=\"update.dsc\" pos=\"16,8,-16,36\" title=\"正在检查可升级的软件……\"/>"
    L"<mytreectrl name=\"treectrl_update\" pos=\"0,68,-0,-0\" row-height=\"72\" primer-Height=\"36\" "
    L"valign=\"middle\" show-Toggle=\"true\" crtext=\"333333\" bk-transparent=\"30\" grid-tip=\"1\" scroll-width=\"8\">"
    L"<column title=\"\" width=\"110\"/><column title=\"软件\" width=\"280\"/>"
    L"<column title=\"新版功能\" width=\"110\"/><column title=\"大小\" width=\"100\"/>"
    L"<column title=\"发布日期\" width=\"100\"/><column title=\"操作\" width=\"-1\"/>"
    L"<node id=\"update.beta\"><item title=\"测试版升级\" font-title=\"1\"/></node>"
    L"<node id=\"update.release\"><item title=\"正式版升级\" font-title=\"1\"/></node>"
    L"</mytreectrl></div></body></dlg>";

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

SoftUpdateRecord MakeUpdate(int softId, const std::wstring& name, const std::wstring& url, int flags, int score,
                            int64_t size, const std::wstring& icon, const std::wstring& whatsNew) {
  SoftUpdateRecord u{};
  SoftRecord& r = u.soft;
  r.packageKey = softId + 100000;
  r.softId = softId;
  r.flags = flags;
  r.score = score;
  r.size = size;
  lstrcpynW(r.name, name.c_str(), 680);
  lstrcpynW(r.downloadUrl, url.c_str(), 128);
  std::wstring description = L"说明 " + name;
  lstrcpynW(r.description, description.c_str(), 1024);
  lstrcpynW(r.iconPath, icon.c_str(), 520);
  lstrcpynW(u.whatsNew, whatsNew.c_str(), 1024);
  return u;
}

void AddUpdate(const SoftUpdateRecord& record) { Fake().AddUpdate(&record); }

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

UpdatePage::UpdatePage() {
  static bool installed = false;
  if (!installed) {
    InstallProgramControls();
    installed = true;
  }
  m_toolkit = new ToolkitHolder;
  dlg = DuiSystem::CreateDuiDialog(kDialog, nullptr, L"", FALSE, 0, TRUE);
  if (!dlg) return;
  dlg->Create(dlg->GetIDTemplate(), nullptr);
  dlg->ShowWindow(SW_SHOW);
  testskin::PumpUntil([&] { return IsWindowVisible(dlg->m_hWnd) != FALSE; }, 5000);
  handler = new CDuiHandlerDuiUpdate;
  handler->SetDialog(dlg);
  DuiSystem::RegisterHandler(dlg, handler, L"tab.update", FALSE);
}

UpdatePage::~UpdatePage() {
  if (dlg) DuiSystem::RemoveDuiDialog(dlg);
  delete static_cast<ToolkitHolder*>(m_toolkit);
}

void UpdatePage::Fill() {
  main.FillUpdateTree(dlg);
  dlg->RenderToBackBuffer();
}

void UpdatePage::Tick() { handler->OnTimer(handler->GetProgressTimerId(), L""); }

CDuiMyTreeCtrl* UpdatePage::Tree() {
  return dynamic_cast<CDuiMyTreeCtrl*>(dlg ? dlg->FindControl(L"treectrl_update") : nullptr);
}

CDuiText* UpdatePage::Summary() { return dynamic_cast<CDuiText*>(dlg ? dlg->FindControl(L"update.dsc") : nullptr); }

std::vector<std::wstring> UpdatePage::GroupRows(int group) {
  std::vector<std::wstring> ids;
  CDuiMyTreeCtrl* tree = Tree();
  for (int row = 0; tree && row < tree->GetNodeCount(); ++row) {
    MyTreeNode* node = tree->GetNodeByRow(row);
    if (node && node->parentHandle == group) ids.push_back(node->id.GetString());
  }
  return ids;
}

MyTreeNode* UpdatePage::Node(const std::wstring& id) { return Tree() ? Tree()->GetNodeById(id.c_str()) : nullptr; }

CControlBase* UpdatePage::RowControl(const std::wstring& id, int place) {
  MyTreeNode* node = Node(id);
  if (!node || node->cells.size() <= 5) return nullptr;
  const auto& controls = node->cells[5].controls;
  return place < static_cast<int>(controls.size()) ? controls[place] : nullptr;
}

std::string UpdatePage::RowButtons(const std::wstring& id) {
  std::string shown;
  for (int place = 0; place < 6; ++place) {
    CControlBase* control = RowControl(id, place);
    shown += control && !control->IsHidden() ? static_cast<char>('0' + place) : '.';
  }
  return shown;
}

void UpdatePage::PressRowControl(const std::wstring& id, int place) {
  dlg->RenderToBackBuffer();
  CControlBase* control = RowControl(id, place);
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

}  // namespace update
