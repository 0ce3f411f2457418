// CDialog: dialog windows from the executable's templates, modeless or with the modal loop.
// When the module holds no template of the requested id, the host template of every skinned
// dialog (an empty 159 x 70 popup with a caption) is built in memory instead.
#include "platform/framework/Dialog.h"

#include <vector>

#include "platform/framework/WinApp.h"

namespace {

// The empty host dialog: caption "Vandrel", modal frame, shell dialog font at 9 points.
std::vector<WORD> BuildHostTemplate() {
  std::vector<WORD> t;
  auto dword = [&](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  auto text = [&](const wchar_t* s) {
    for (; *s; ++s) t.push_back(*s);
    t.push_back(0);
  };
  dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);  // style
  dword(WS_EX_APPWINDOW);                                                  // extended style
  t.push_back(0);                                                          // no controls
  t.push_back(0);                                                          // x
  t.push_back(0);                                                          // y
  t.push_back(159);                                                        // cx
  t.push_back(70);                                                         // cy
  t.push_back(0);                                                          // no menu
  t.push_back(0);                                                          // default class
  text(L"Vandrel");
  t.push_back(9);  // point size
  text(L"MS Shell Dlg");
  return t;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_templateId(templateId), m_parentHwnd(parent ? parent->m_hWnd : nullptr) {}

CDialog::~CDialog() {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (m_hWnd) return FALSE;
  if (templateId) m_templateId = templateId;
  if (parent) m_parentHwnd = parent->m_hWnd;
  HINSTANCE inst = AfxGetInstanceHandle();
  if (!inst) inst = ::GetModuleHandleW(nullptr);
  HWND h = nullptr;
  HRSRC res = ::FindResourceW(inst, MAKEINTRESOURCEW(m_templateId), (LPCWSTR)RT_DIALOG);
  if (res) {
    HGLOBAL mem = ::LoadResource(inst, res);
    auto* tmpl = mem ? static_cast<LPCDLGTEMPLATEW>(::LockResource(mem)) : nullptr;
    if (tmpl) h = ::CreateDialogIndirectParamW(inst, tmpl, m_parentHwnd, &CDialog::StaticDialogProc, (LPARAM)this);
  } else {
    static const std::vector<WORD> host = BuildHostTemplate();
    h = ::CreateDialogIndirectParamW(inst, reinterpret_cast<LPCDLGTEMPLATEW>(host.data()), m_parentHwnd,
                                     &CDialog::StaticDialogProc, (LPARAM)this);
  }
  return h != nullptr && m_hWnd == h;
}

INT_PTR CDialog::DoModal() {
  m_modal = TRUE;
  HWND parent = m_parentHwnd;
  if (!m_hWnd && !Create(m_templateId, nullptr)) {
    m_modal = FALSE;
    return -1;
  }
  bool reenable = parent && ::IsWindowEnabled(parent);
  if (reenable) ::EnableWindow(parent, FALSE);
  if (m_hWnd && !::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOW);
  int result = RunModalLoop();
  if (reenable) ::EnableWindow(parent, TRUE);
  if (parent) ::SetActiveWindow(parent);
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  m_modal = FALSE;
  return result;
}

void CDialog::EndDialog(int result) {
  if (IsInModalLoop())
    EndModalLoop(result);
  else if (m_hWnd)
    ::DestroyWindow(m_hWnd);
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && HIWORD(wParam) == 0) {
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      return 0;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      return 0;
    }
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

// The dialog procedure only attaches the object on WM_INITDIALOG; from then on the window is
// subclassed and every message goes through WindowProc.
INT_PTR CALLBACK CDialog::StaticDialogProc(HWND hWnd, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* dlg = reinterpret_cast<CDialog*>(lParam);
    if (!dlg) return FALSE;
    dlg->SubclassWindow(hWnd);
    return dlg->OnInitDialog();
  }
  return FALSE;
}
