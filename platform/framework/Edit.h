// CEdit: the framework's native edit window. Derived classes answer CtlColor to paint their own
// background (the parent reflects WM_CTLCOLOREDIT to the edit's CWnd).
#pragma once

#include "platform/framework/Wnd.h"

class CEdit : public CWnd {
 public:
  CEdit() = default;
  virtual BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  void SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max, 0); }
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void SetPasswordChar(wchar_t ch) { SendMessage(EM_SETPASSWORDCHAR, ch, 0); }
  void SetReadOnly(BOOL readOnly = TRUE) { SendMessage(EM_SETREADONLY, readOnly, 0); }
  void ReplaceSel(const wchar_t* text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, (LPARAM)text); }
  void ScrollCaret() { SendMessage(EM_SCROLLCARET, 0, 0); }
  void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, bar, show); }
};
