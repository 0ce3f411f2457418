// CDuiHandlerDuiDownload: the page's dispatch of control messages. The settings dialog opens
// as from the main window; the list operations answer 0 (not handled) until they are built.
#include "pages/DuiHandlerDuiDownload.h"

#include "pages/DuiHandlerMain.h"
#include "pages/DuiHandlerSetting.h"
#include "pages/HandlerTrace.h"
#include "pages/PageDispatch.h"
#include "platform/toolkit/DuiTabCtrl.h"

BOOL CDuiHandlerDuiDownload::OnInit() {
  // The page starts on its first tab; selecting it reports the change to this handler.
  if (auto* tabs = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.download"))) tabs->SelectTab(0);
  return TRUE;
}

LRESULT CDuiHandlerDuiDownload::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerDuiDownload", uID, name, msg, wParam, lParam);
  static const DispatchRow<CDuiHandlerDuiDownload> table[] = {
      {L"tabctrl.download", MSG_BUTTON_DOWN, &CDuiHandlerDuiDownload::OnTabSelected},
      {L"setting.download", MSG_BUTTON_UP, &CDuiHandlerDuiDownload::OpenSettingDialog},
      {L"cleanlist.download", MSG_BUTTON_UP, &CDuiHandlerDuiDownload::ClearCurrentList},
      {L"openpath.download", MSG_BUTTON_UP, &CDuiHandlerDuiDownload::OpenDownloadFolder},
  };
  return DispatchByTable(this, table, uID, name, msg, wParam, lParam);
}

void CDuiHandlerDuiDownload::OnTimer(UINT /*timerId*/, CString /*timerName*/) {}

LRESULT CDuiHandlerDuiDownload::OnTabSelected(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiDownload::OpenSettingDialog(UINT, CString, UINT, WPARAM, LPARAM) {
  return CDuiHandlerMain::RunModalDialog(L"dlg_setting", m_pDlg, new CDuiHandlerSetting,
                                         [](CDuiHandler* handler, CDlgBase* dlg) {
                                           static_cast<CDuiHandlerSetting*>(handler)->SetDialog(dlg);
                                         });
}
LRESULT CDuiHandlerDuiDownload::ClearCurrentList(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiHandlerDuiDownload::OpenDownloadFolder(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }
