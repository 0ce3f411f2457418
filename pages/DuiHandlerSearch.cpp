// CDuiHandlerSearch: the page's dispatch of control messages. The operations behind the table are
// placeholders that answer 0 (not handled) until the page's lists and downloads are built.
#include "pages/DuiHandlerSearch.h"

#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"

BOOL CDuiHandlerSearch::OnInit() { return TRUE; }

LRESULT CDuiHandlerSearch::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerSearch", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerSearch> table[] = {
      {L"SetupSoft", MSG_BUTTON_DOWN, &CDuiHandlerSearch::StartDownload},
      {L"OpenSoft", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnOpenSoft},
      {L"Setup", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnSetupDownloaded},
      {L"PauseUpdate", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnPauseDownload},
      {L"StartUpdate", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnResumeDownload},
      {L"DelUpdate", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnDeleteDownload},
      {L"UpdateSoft", MSG_BUTTON_DOWN, &CDuiHandlerSearch::StartDownload},
      {L"soft.pagedownSearch", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnNextPageGroup},
      {L"soft.pageupSearch", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPrevPageGroup},
      {L"11", MSG_BUTTON_DOWN, &CDuiHandlerSearch::OnPageButton},
      {L"12", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"13", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"14", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"15", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"16", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"17", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"18", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"19", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
      {L"20", MSG_MOUSE_LDOWN, &CDuiHandlerSearch::OnPageButton},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

void CDuiHandlerSearch::OnTimer(UINT /*timerId*/, CString /*timerName*/) {}

LRESULT CDuiHandlerSearch::StartDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerSearch::OnOpenSoft(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerSearch::OnSetupDownloaded(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerSearch::OnPauseDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerSearch::OnResumeDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerSearch::OnDeleteDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerSearch::OnNextPageGroup(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerSearch::OnPrevPageGroup(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerSearch::OnPageButton(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
