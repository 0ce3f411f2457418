// CDuiHandlerSuggest: the dialog's message entry; its buttons are answered once the dialog's
// operations are built.
#include "pages/DuiHandlerSuggest.h"

#include "pages/HandlerTrace.h"

LRESULT CDuiHandlerSuggest::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerSuggest", uID, name, msg, wParam, lParam);
  return 0;
}
