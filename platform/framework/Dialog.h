// CDialog: a window made from a dialog template of the executable's resources, shown modeless
// (Create) or modal (DoModal, which runs the framework's modal loop).
#pragma once

#include "platform/framework/Wnd.h"

class CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Modeless: creates the window from the template; the template 102 is built in memory when
  // the module holds no such resource.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // Modal: creates the window, disables the parent, runs the modal loop, destroys the window.
  virtual INT_PTR DoModal();
  virtual void EndDialog(int result);

  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  UINT m_templateId = 0;
  HWND m_parentHwnd = nullptr;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  static INT_PTR CALLBACK StaticDialogProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  BOOL m_modal = FALSE;
};
