// CDuiHandlerSetting: the settings dialog's buttons. Everything runs on the UI thread, inside
// the dialog's modal run; the folder browser runs a modal loop of its own over the dialog.
#include "pages/DuiHandlerSetting.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"
#include "platform/toolkit/ControlBaseFont.h"
#include "platform/toolkit/DuiEdit.h"
#include "src/OtherFun.h"

namespace {

constexpr UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_RETURNFSANCESTORS;

PIDLIST_ABSOLUTE SystemBrowseForFolder(BROWSEINFOW* info) {
  // The browser needs COM on this thread; the toolkit may already have started it.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(info);
  if (SUCCEEDED(com)) CoUninitialize();
  return item;
}

void SystemOpenFolder(const wchar_t* folder) {
  ShellExecuteW(nullptr, L"Open", folder, nullptr, nullptr, SW_SHOWNORMAL);
}

void SystemShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption) {
  MessageBoxW(owner, text, caption, MB_OK);
}

const CDuiHandlerSetting::SystemCalls kSystemCalls = {SystemBrowseForFolder, SystemOpenFolder, SystemShowMessage};
const CDuiHandlerSetting::SystemCalls* g_systemCalls = &kSystemCalls;

}  // namespace

const CDuiHandlerSetting::SystemCalls* CDuiHandlerSetting::SetSystemCalls(const SystemCalls* calls) {
  const SystemCalls* previous = g_systemCalls;
  g_systemCalls = calls ? calls : &kSystemCalls;
  return previous;
}

BOOL CDuiHandlerSetting::OnInit() {
  if (auto* edit = dynamic_cast<CControlBaseFont*>(FindControl(kPathEdit))) edit->SetTitle(ReadSettingDownLoadPath());
  return TRUE;
}

LRESULT CDuiHandlerSetting::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerSetting", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerSetting> table[] = {
      {L"opendir", MSG_BUTTON_UP, &CDuiHandlerSetting::OpenSavedFolder},
      {L"button.choose", MSG_BUTTON_UP, &CDuiHandlerSetting::ChooseFolder},
      {L"default_dir", MSG_BUTTON_UP, &CDuiHandlerSetting::TakeDefaultFolder},
      {L"button.sure", MSG_BUTTON_UP, &CDuiHandlerSetting::SaveAndClose},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

// LRESULT OpenSavedFolder: the folder Setting.xml holds, not the one shown. 1
LRESULT CDuiHandlerSetting::OpenSavedFolder(UINT, CString, UINT, WPARAM, LPARAM) {
  CString folder = ReadSettingDownLoadPath();
  if (CheckPathKind(folder, 1))
    g_systemCalls->openFolder(folder);
  else
    g_systemCalls->showMessage(nullptr, L"目录未创建。", L"提示");
  return 1;
}

// LRESULT ChooseFolder: the system's folder browser; the pick is shown, not saved. 1
LRESULT CDuiHandlerSetting::ChooseFolder(UINT, CString, UINT, WPARAM, LPARAM) {
  if (CheckPathKind(m_folder, 1)) g_SettingBrowseFolder = m_folder;
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW info = {};
  // Owned by the dialog, so that the dialog cannot be closed under a running browser.
  info.hwndOwner = m_pDlg ? m_pDlg->GetSafeHwnd() : nullptr;
  info.pidlRoot = nullptr;
  info.pszDisplayName = displayName;
  info.lpszTitle = L"选择下载目录";
  // Without "browse for computer": with it the browser enables its OK button for computers only.
  info.ulFlags = kBrowseFlags;
  info.lpfn = &CDuiHandlerSetting::BrowseCallback;
  info.lParam = 0;
  PIDLIST_ABSOLUTE item = g_systemCalls->browseForFolder(&info);
  if (!item) return 1;
  BOOL isPath = SHGetPathFromIDListW(item, displayName);
  CoTaskMemFree(item);
  if (!isPath || !CheckPathKind(displayName, 1)) return 1;
  CString reason = WhyFolderCannotBeStored(displayName);
  if (!reason.IsEmpty()) {
    RefuseFolder(reason, L"下载目录未更改。");
    return 1;
  }
  ShowFolder(displayName);
  m_folder = displayName;
  ShowFreeSpaceHint();
  return 1;
}

// LRESULT TakeDefaultFolder: the per-user default folder, shown and saved at once. 1
LRESULT CDuiHandlerSetting::TakeDefaultFolder(UINT, CString, UINT, WPARAM, LPARAM) {
  CSmallWString folder;
  GetDefaultDownLoadPath(folder);
  CString reason = WhyFolderCannotBeStored(folder);
  if (!reason.IsEmpty()) {
    RefuseFolder(reason, L"下载目录未更改。");
    return 1;
  }
  m_folder = folder;
  ShowFolder(m_folder);
  SaveFolder(CString(m_folder.GetString()));
  ShowFreeSpaceHint();
  return 1;
}

// LRESULT SaveAndClose: whatever "edit.path" holds is saved, the empty text included. 1
LRESULT CDuiHandlerSetting::SaveAndClose(UINT, CString, UINT, WPARAM, LPARAM) {
  CControlBase* control = FindControl(kPathEdit);
  CString folder;
  if (auto* edit = dynamic_cast<CDuiEdit*>(control))
    folder = edit->GetEditText();  // what the user typed, even while the box still edits
  else if (auto* text = dynamic_cast<CControlBaseFont*>(control))
    folder = text->GetTitle();
  CString reason = WhyFolderCannotBeStored(folder);
  if (!reason.IsEmpty()) {
    RefuseFolder(reason, L"下载目录未保存。");
    return 1;
  }
  if (!SaveFolder(folder)) return 1;
  if (m_pDlg && m_pDlg->GetSafeHwnd()) PostMessageW(m_pDlg->GetSafeHwnd(), WM_DUI_CLOSE_DIALOG, IDOK, 0);
  return 1;
}

int CALLBACK CDuiHandlerSetting::BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM) {
  if (msg == BFFM_INITIALIZED) {
    SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(g_SettingBrowseFolder.GetString()));
  } else if (msg == BFFM_SELCHANGED) {
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) path[0] = 0;
    SendMessageW(hwnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
  }
  return 0;
}

CString CDuiHandlerSetting::WhyFolderCannotBeStored(const wchar_t* folder) {
  // The empty text is stored as it is: start-up then takes the default folder.
  if (!folder || !*folder) return CString();
  const std::wstring problem = DownLoadPathProblem(folder);
  return problem.empty() ? CString() : CString((problem + L"。").c_str());
}

CString CDuiHandlerSetting::FreeSpaceHintText(double gigabytes) {
  CString text;
  if (gigabytes > 5)
    text.Format(L"<f 1>可用空间： <c #00c000><f 3>%.2lf G</f></c>  空间充足，适合安装</f>", gigabytes);
  else if (gigabytes > 1)
    text.Format(L"<f 1>可用空间： <c #808000><f 3>%.2lf G</f></c>  空间不足，建议更换</f>", gigabytes);
  else
    text.Format(L"<f 1>可用空间： <c #ff0000><f 3>%.2lf M</f></c>  空间太小，不适合安装</f>", gigabytes * 1024);
  return text;
}

double CDuiHandlerSetting::FreeGigabytesOfFolderDrive(const wchar_t* folder) {
  if (!folder || wcslen(folder) >= _MAX_PATH) return 0;
  wchar_t drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
  _wsplitpath(folder, drive, dir, name, ext);
  // No drive letter (a network path): nothing to ask.
  if (!drive[0]) return 0;
  std::wstring root = std::wstring(drive) + L"\\";
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) return 0;
  return static_cast<double>(freeClusters) * bytesPerSector * sectorsPerCluster / (1024.0 * 1024.0 * 1024.0);
}

void CDuiHandlerSetting::ShowFolder(const wchar_t* folder) {
  if (auto* edit = dynamic_cast<CControlBaseFont*>(FindControl(kPathEdit))) edit->SetTitle(folder);
}

void CDuiHandlerSetting::ShowFreeSpaceHint() {
  auto* hint = dynamic_cast<CControlBaseFont*>(FindControl(kFreeSpaceText));
  auto* edit = dynamic_cast<CControlBaseFont*>(FindControl(kPathEdit));
  if (!hint || !edit) return;
  hint->SetTitle(FreeSpaceHintText(FreeGigabytesOfFolderDrive(edit->GetTitle())));
}

bool CDuiHandlerSetting::SaveFolder(const CString& folder) {
  WriteSettingDownLoadPath(folder);
  // The writer reports a file it could not replace only in the log: read the folder back.
  if (ReadSettingDownLoadPath() == folder) return true;
  g_systemCalls->showMessage(m_pDlg ? m_pDlg->GetSafeHwnd() : nullptr,
                             L"下载目录保存失败：无法写入配置文件 Setting.xml（可能是只读文件或没有写入权限），"
                             L"请检查后重试。",
                             L"提示");
  return false;
}

void CDuiHandlerSetting::RefuseFolder(const CString& reason, const wchar_t* outcome) {
  CString text = reason;
  text += L"\n";
  text += outcome;
  g_systemCalls->showMessage(m_pDlg ? m_pDlg->GetSafeHwnd() : nullptr, text, L"提示");
}
