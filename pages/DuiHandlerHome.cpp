// The home page's handler. The web view's loading and navigation join this page with the web
// view control; until then the page starts its timer and answers its back button.
#include "pages/DuiHandlerHome.h"

#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiTabCtrl.h"

BOOL CDuiHandlerHome::OnInit() {
  m_uTimerId = DuiSystem::AddTimer(100, L"", TRUE);
  auto* browser = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.webbrowser"));
  if (!browser) return TRUE;
  browser->SelectTab(1);
  Trace("Vandrel", "[%s(%d)] ======>CDuiHandlerHome::OnInit[%d]", __FILE__, __LINE__, GetTickCount());
  return TRUE;
}

LRESULT CDuiHandlerHome::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerHome", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerHome> table[] = {
      {L"button.back", MSG_BUTTON_UP, &CDuiHandlerHome::OnBack},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

void CDuiHandlerHome::OnTimer(UINT /*timerId*/, CString /*timerName*/) {}

LRESULT CDuiHandlerHome::OnBack(UINT, CString, UINT, WPARAM, LPARAM) {
  if (auto* browser = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.webbrowser"))) browser->SelectTab(1);
  return 1;
}
