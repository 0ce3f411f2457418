// CDuiHandlerDuiUninstall: the page's dispatch of control messages. The operations behind the table are
// placeholders that answer 0 (not handled) until the page's lists and downloads are built.
#include "pages/DuiHandlerDuiUninstall.h"

#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"

BOOL CDuiHandlerDuiUninstall::OnInit() { return TRUE; }

LRESULT CDuiHandlerDuiUninstall::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerDuiUninstall", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerDuiUninstall> table[] = {
      {L"tabctrl.uninstall", MSG_BUTTON_DOWN, &CDuiHandlerDuiUninstall::OnTabSelected},
      {L"UninstallSoft", MSG_BUTTON_DOWN, &CDuiHandlerDuiUninstall::OnUninstallPressed},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

void CDuiHandlerDuiUninstall::OnTimer(UINT /*timerId*/, CString /*timerName*/) {}

LRESULT CDuiHandlerDuiUninstall::OnTabSelected(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiUninstall::OnUninstallPressed(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
