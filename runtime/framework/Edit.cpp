// CEdit: creates the native edit window and attaches it so that reflected colour messages reach
// the object.
#include "platform/framework/Edit.h"

BOOL CEdit::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, L"EDIT", L"", style | WS_CHILD, rect, parent, id);
}

void CEdit::SetSel(int start, int end, BOOL noScroll) {
  SendMessage(EM_SETSEL, (WPARAM)start, (LPARAM)end);
  if (!noScroll) ScrollCaret();
}
