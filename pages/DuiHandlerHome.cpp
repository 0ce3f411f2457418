// The home page's handler: the loading page first, the site's home page as soon as the web view
// has loaded it, and the back button. UI thread only: OnInit inside the main window's, the ticks
// of the toolkit's thread timer and the dialog's control events.
#include "pages/DuiHandlerHome.h"

#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"
#include "pages/SiteSettings.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiTabCtrl.h"
#include "runtime/wkeview/DuiWkeView.h"

namespace {

constexpr const wchar_t* kLoadingPage = L"webpage\\loading.html";

}  // namespace

CDuiHandlerHome::CDuiHandlerHome() {
  Trace("Vandrel", "[%s(%d)] ======>CDuiHandlerHome::CDuiHandlerHome[%d]", __FILE__, __LINE__, GetTickCount());
}

BOOL CDuiHandlerHome::OnInit() {
  m_uTimerId = DuiSystem::AddTimer(100, L"", TRUE);
  auto* browser = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.webbrowser"));
  if (!browser) return TRUE;
  browser->SelectTab(1);
  if (auto* web = dynamic_cast<CDuiWkeView*>(FindControl(L"webkit_soft"))) {
    web->LoadFile(kLoadingPage);
    web->SetDrawnValid(TRUE, 0);
  }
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

// Until the loading page has loaded; then the home page is asked for once and the timer ends.
void CDuiHandlerHome::OnTimer(UINT timerId, CString /*timerName*/) {
  if (timerId == m_uReservedTimerId || timerId != m_uTimerId) return;
  auto* web = dynamic_cast<CDuiWkeView*>(FindControl(L"webkit_soft"));
  wkeWebView view = web ? web->GetWebView() : nullptr;
  if (!view || !view->IsLoadComplete()) return;
  web->Navigate(GetHomePageUrl());
  DuiSystem::RemoveTimer(m_uTimerId);
  m_uTimerId = 0;
}

LRESULT CDuiHandlerHome::OnBack(UINT, CString, UINT, WPARAM, LPARAM) {
  auto* browser = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.webbrowser"));
  if (!browser) return 1;
  browser->SelectTab(1);
  if (auto* web = dynamic_cast<CDuiWkeView*>(FindControl(L"webkit_soft"))) {
    web->GoBack();
    web->SetDrawnValid(TRUE, 0);
  }
  return 1;
}
