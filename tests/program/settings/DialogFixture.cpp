// What the dialog tests share (see DialogFixture.h).
#include "tests/program/settings/DialogFixture.h"

#include <shellapi.h>

#include "tests/runtime/toolkit/TestSkin.h"

namespace settingstest {

// Cuts the path at its last backslash, so the result has none at the end: C:\a\b.exe gives C:\a.
std::wstring ExecutableFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  *wcsrchr(path, L'\\') = 0;
  return path;
}

std::wstring SettingFilePath() { return ExecutableFolder() + L"\\Setting.xml"; }

std::string ReadBytes(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // A missing file reads as empty, so callers can't tell it from an empty one.
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n) bytes.append(buffer, n);
  CloseHandle(file);
  return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(file);
}

std::string Utf8(const std::wstring& text) {
  // With length -1 the count includes the terminator: "ab" gives 3 and a string of 2. A failed
  // conversion gives 0 and an empty result.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  m_root =
      std::wstring(temp) + L"vdset_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
  CreateDirectoryW(m_root.c_str(), nullptr);
}

TempFolder::~TempFolder() {
  // SHFileOperationW takes a list of paths that ends with two nulls. The one added here and the
  // one from c_str() make the pair.
  std::wstring from = m_root + L'\0';
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationW(&op);
}

std::wstring TempFolder::Make(const std::wstring& relative) const {
  std::wstring path = m_root;
  size_t start = 0;
  // CreateDirectoryW makes one level at a time, so a\b is created as a, then a\b. A level that
  // exists already just fails and the loop goes on. An empty name gives the root with a backslash
  // added.
  while (start <= relative.size()) {
    size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    path += L"\\" + relative.substr(start, end - start);
    CreateDirectoryW(path.c_str(), nullptr);
    start = end + 1;
  }
  return path;
}

SkinToolkit::SkinToolkit() { new DuiSystem(GetModuleHandleW(nullptr), 2052, L"Vandrel.ui", 11160, 102, L""); }
SkinToolkit::~SkinToolkit() { DuiSystem::DeleteInstance(); }

// Takes over the handler: it is deleted here if the dialog can't be made, otherwise registered
// with it. The handler learns its dialog and is registered before Create, so it is in place when
// the window comes up.
void OpenDialog::Open(const wchar_t* dlgName, CDuiHandler* handler, void (*setDialog)(CDuiHandler*, CDlgBase*)) {
  dlg = DuiSystem::CreateDuiDialog(dlgName, nullptr, L"", FALSE, 0, TRUE);
  if (!dlg) {
    delete handler;
    return;
  }
  setDialog(handler, dlg);
  DuiSystem::RegisterHandler(dlg, handler, L"", FALSE);
  dlg->Create(dlg->GetIDTemplate(), nullptr);
  dlg->ShowWindow(SW_SHOW);
  testskin::PumpUntil([&] { return IsWindowVisible(dlg->m_hWnd) != FALSE; }, 5000);
}

OpenDialog::~OpenDialog() {
  if (dlg) DuiSystem::RemoveDuiDialog(dlg);
}

int OpenDialog::TakeCloseRequest() {
  MSG msg;
  // Only the close message is looked for, and it is removed, so a second call returns -1 unless
  // another request was posted.
  if (dlg && PeekMessageW(&msg, dlg->m_hWnd, WM_DUI_CLOSE_DIALOG, WM_DUI_CLOSE_DIALOG, PM_REMOVE))
    return static_cast<int>(msg.wParam);
  return -1;
}

// Calls the handler directly, without the mouse or the message queue. A control that isn't found
// is reported with id 0.
LRESULT OpenDialog::Click(CDuiHandler* handler, const wchar_t* name) {
  CControlBase* control = dlg ? dlg->FindControl(CString(name)) : nullptr;
  return handler->OnDuiMessage(control ? control->GetID() : 0, name, MSG_BUTTON_UP, 0, 0);
}

}  // namespace settingstest
