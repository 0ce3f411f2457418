// CDuiHandlerDuiTreasury: the page's dispatch of control messages. The operations behind the table are
// placeholders that answer 0 (not handled) until the page's lists and downloads are built.
#include "pages/DuiHandlerDuiTreasury.h"

#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"

BOOL CDuiHandlerDuiTreasury::OnInit() { return TRUE; }

LRESULT CDuiHandlerDuiTreasury::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerDuiTreasury", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerDuiTreasury> table[] = {
      {L"combobox.sort", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::OnSortChanged},
      {L"SetupSoft", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::StartDownload},
      {L"OpenSoft", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::OnOpenSoft},
      {L"Setup", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::OnSetupDownloaded},
      {L"UpdateSoft", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::StartDownload},
      {L"PauseUpdate", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::OnPauseDownload},
      {L"StartUpdate", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::OnResumeDownload},
      {L"DelUpdate", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::OnDeleteDownload},
      {L"tabctrl.controls", MSG_BUTTON_DOWN, &CDuiHandlerDuiTreasury::OnCategorySelected},
      {L"button.pagedown", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnCategoryStripNext},
      {L"button.pageup", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnCategoryStripPrev},
      {L"soft.pagedown", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnNextPageGroup},
      {L"soft.pageup", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPrevPageGroup},
      {L"1", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"2", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"3", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"4", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"5", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"6", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"7", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"8", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"9", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
      {L"10", MSG_MOUSE_LDOWN, &CDuiHandlerDuiTreasury::OnPageButton},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

void CDuiHandlerDuiTreasury::OnTimer(UINT /*timerId*/, CString /*timerName*/) {}

LRESULT CDuiHandlerDuiTreasury::OnSortChanged(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::StartDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnOpenSoft(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnSetupDownloaded(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnPauseDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnResumeDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnDeleteDownload(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnCategorySelected(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnCategoryStripNext(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnCategoryStripPrev(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnNextPageGroup(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnPrevPageGroup(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiTreasury::OnPageButton(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
