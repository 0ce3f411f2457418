// CDuiHandlerDuiUpdate: the page's dispatch of control messages. The operations behind the table are
// placeholders that answer 0 (not handled) until the page's lists and downloads are built.
#include "pages/DuiHandlerDuiUpdate.h"

#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"

BOOL CDuiHandlerDuiUpdate::OnInit() { return TRUE; }

LRESULT CDuiHandlerDuiUpdate::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerDuiUpdate", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerDuiUpdate> table[] = {
      {L"OneUpdateSoft", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::StartDownload},
      {L"PauseUpdate", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::OnPauseDownload},
      {L"StartUpdate", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::OnResumeDownload},
      {L"DelUpdate", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::OnDeleteDownload},
      {L"Setup", MSG_BUTTON_DOWN, &CDuiHandlerDuiUpdate::OnSetupDownloaded},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

void CDuiHandlerDuiUpdate::OnTimer(UINT /*timerId*/, CString /*timerName*/) {}

LRESULT CDuiHandlerDuiUpdate::StartDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiUpdate::OnPauseDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiUpdate::OnResumeDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiUpdate::OnDeleteDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiUpdate::OnSetupDownloaded(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
