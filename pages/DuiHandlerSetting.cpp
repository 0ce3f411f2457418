// CDuiHandlerSetting: the dialog's message entry; its buttons are answered once the dialog's
// operations are built.
#include "pages/DuiHandlerSetting.h"

#include "pages/HandlerTrace.h"

LRESULT CDuiHandlerSetting::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerSetting", uID, name, msg, wParam, lParam);
  return 0;
}
