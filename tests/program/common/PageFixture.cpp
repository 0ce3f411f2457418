// What the page tests share (see PageFixture.h).
#include "PageFixture.h"

#include <type_traits>

#include "TestSkin.h"
#include "controls/ControlClassRegistration.h"
#include "src/OtherFun.h"

// Gives the page tests their common ground: the fake companion's entry points, sample records,
// scratch folders and a live dialog driven by mouse messages. Load lets the pages' own loader
// bring the library in first and then looks up that same module, so test and pages share one
// state. It stops at the first missing export and leaves the later pointers null, so its result
// must be checked before any is called. A TestDialog keeps its toolkit up for as long as its
// dialog exists.
BOOL FakeCompanionApi::Load() {
  CompanionLibrary::Get();  // the pages' own loading of the library beside the executable
  HMODULE module = GetModuleHandleW(L"Vandrel_Fun.dll");
  if (!module) return FALSE;
  auto get = [&](auto& fn, const char* name) {
    // The cast takes the type of the member being filled and nothing compares it with the export,
    // so a changed signature must be changed in FakeCompanionApi too.
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn != nullptr;
  };
  return get(Reset, "FakeReset") && get(AddPackage, "FakeAddPackage") && get(SetQueryAnswer, "FakeSetQueryAnswer") &&
         get(SetState, "FakeSetState") && get(LastQuery, "FakeLastQuery") && get(QueryCalls, "FakeQueryCalls") &&
         get(AddUpdate, "FakeAddUpdate") && get(SetReportedCount, "FakeSetReportedCount") &&
         get(UpdateQueries, "FakeUpdateQueries") && get(InstallerRuns, "FakeInstallerRuns") &&
         get(CompleteInstall, "FakeCompleteInstall") && get(Launches, "FakeLaunches");
}

namespace pagetest {

FakeCompanionApi& Fake() {
  static FakeCompanionApi api{};
  // Runs on the first call only and its result is dropped, so a test that needs to know calls Load
  // again.
  static bool loaded = api.Load();
  (void)loaded;
  return api;
}

SoftRecord MakeRecord(int softId, const std::wstring& name, const std::wstring& url, int score, int64_t size,
                      const std::wstring& icon, int key) {
  SoftRecord r{};
  // Without a key, soft id 42 gets package key 100042, so code that mixes up the two ids shows
  // itself.
  r.packageKey = key ? key : softId + 100000;
  r.softId = softId;
  r.score = score;
  r.size = size;
  lstrcpynW(r.name, name.c_str(), 680);
  // The limit includes the closing null: an address over 127 characters is cut silently.
  lstrcpynW(r.downloadUrl, url.c_str(), 128);
  std::wstring description = L"说明 " + name;
  lstrcpynW(r.description, description.c_str(), 1024);
  lstrcpynW(r.iconPath, icon.c_str(), 520);
  return r;
}

std::wstring ExeFolder() {
  wchar_t dir[MAX_PATH] = {};
  GetModuleDir(dir);
  return dir;
}

std::wstring FreshFolder(const std::wstring& name) {
  std::wstring folder = ExeFolder() + L"\\work\\" + name;
  testskin::DeleteTree(folder.c_str());
  // CreateDirectoryW makes one level at a time, so the parent comes first; its failure when "work"
  // already exists does not matter.
  CreateDirectoryW((ExeFolder() + L"\\work").c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void SetDownloadFolder(const std::wstring& folder) { WriteSettingDownLoadPath(folder.c_str()); }

// Handles no window messages, so the calling thread's timers do not fire meanwhile. The condition
// is tried at least once, even with a timeout of 0.
bool WaitWithoutTicks(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!condition()) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

// A missing control counts as hidden, so the result has six characters whatever the row holds.
std::string ShownPlaces(const std::function<CControlBase*(int place)>& control) {
  std::string shown;
  for (int place = 0; place < 6; ++place) {
    CControlBase* at = control(place);
    shown += at && !at->IsHidden() ? static_cast<char>('0' + place) : '.';
  }
  return shown;
}

CString Title(CControlBase* control) {
  auto* font = dynamic_cast<CControlBaseFont*>(control);
  return font ? font->GetTitle() : CString(L"<none>");
}

struct TestDialog::Toolkit {
  testskin::ToolkitFixture toolkit{"<root/>"};
};

TestDialog::TestDialog(const CString& xml) {
  // The controls are registered once per process, however many dialogs the tests open.
  static bool installed = false;
  if (!installed) {
    InstallProgramControls();
    installed = true;
  }
  m_toolkit = std::make_unique<Toolkit>();
  dlg = DuiSystem::CreateDuiDialog(xml, nullptr, L"", FALSE, 0, TRUE);
  if (!dlg) return;
  dlg->Create(dlg->GetIDTemplate(), nullptr);
  dlg->ShowWindow(SW_SHOW);
  testskin::PumpUntil([&] { return IsWindowVisible(dlg->m_hWnd) != FALSE; }, 5000);
}

TestDialog::~TestDialog() {
  // The destructor's body runs before the members are destroyed, so the dialog goes while the
  // toolkit is still there.
  if (dlg) DuiSystem::RemoveDuiDialog(dlg);
}

CControlBase* TestDialog::Control(const wchar_t* name) { return dlg ? dlg->FindControl(name) : nullptr; }

// Needs a created dialog, so dlg must not be null.
bool TestDialog::Press(const std::function<CControlBase*()>& find) {
  // Drawn before find is called, so a control that drawing creates or moves is looked up at its
  // present place.
  dlg->RenderToBackBuffer();
  CControlBase* control = find();
  if (!control) return false;
  CRect rc = control->GetRect();
  LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  // SendMessageW returns once the window has handled each message, so the direct effects of the
  // click are there when Press returns.
  SendMessageW(dlg->m_hWnd, WM_MOUSEMOVE, 0, at);
  SendMessageW(dlg->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(dlg->m_hWnd, WM_LBUTTONUP, 0, at);
  return true;
}

}  // namespace pagetest
