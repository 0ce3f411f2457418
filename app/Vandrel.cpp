// Vandrel.exe: the program's process-wide objects and its start-up, single-instance guard, main
// loop and shut-down. The globals are defined here, in one file, so that they are built in this
// order and destroyed in the reverse one.
#include <windows.h>

#include <clocale>
#include <list>

#include "app/VandrelApp.h"
#include "controls/ControlClassRegistration.h"
#include "download/DownManager.h"
#include "pages/DuiHandlerMain.h"
#include "pages/DuiHandlerSetting.h"
#include "pages/SiteSettings.h"
#include "pages/SoftDownloadItem.h"
#include "platform/Companion.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiVision.h"
#include "platform/wke.h"
#include "runtime/wkeview/DuiWkeView.h"
#include "src/OtherFun.h"

Poco::FastMutex g_DownLock;
CSmallWString g_SettingBrowseFolder;
CVandrelApp theApp;
CDownManager g_DownManager;
std::list<SoftDownloadItem> g_SoftDownloadList;

namespace {

constexpr UINT kApplicationId = 11160;
constexpr UINT kDialogTemplate = 102;

// Deletes the toolkit, then stops the download manager: the monitor thread touches no toolkit
// object, and nothing of either outlives the globals above.
void ShutDown() {
  DuiSystem::DeleteInstance();
  g_DownManager.Uninit();
}

}  // namespace

BOOL CVandrelApp::InitInstance() {
  setlocale(LC_ALL, "");
  InitLog("log\\Vandrel.log", "Vandrel", 0);
  Trace("Vandrel", "[%s(%d)] ======>CVandrelApp::InitInstance[%d]", __FILE__, __LINE__, GetTickCount());

  CString folder = SettleDownLoadPath();

  if (g_DownManager.Init()) {
    Trace("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"下载组件初始化成功");
    // An empty folder (none could be used, a warning said why) is not handed over.
    char narrow[MAX_PATH] = {};
    WideToMultiByteBuf(folder, narrow, sizeof(narrow), CP_ACP);
    if (narrow[0]) g_DownManager.SetSaveDirA(narrow);
  } else {
    Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"下载组件初始化失败");
  }

  // The site's base URL is read once: the companion library's services and the web view's
  // trusted origin are one and the same site.
  const CString siteUrl = GetSiteBaseUrl();
  CompanionLibrary::Get().InitCompanion(siteUrl);
  wkeSetTrustedOrigin(siteUrl);

  CWinApp::InitInstance();
  AfxEnableControlContainer();
  SetRegistryKey(L"Vandrel");

  // The makers' control classes and grid additions go in before the toolkit builds its class list.
  InstallProgramControls();
  new DuiSystem(m_hInstance, 0, L"Vandrel.ui", kApplicationId, kDialogTemplate, L"");

  CString mutexName = DuiSystem::GetConfig(L"appMutex");
  if (!mutexName.IsEmpty()) {
    CString globalName = CString(L"Global\\") + mutexName;
    // Never closed: the mutex marks this instance until the process ends.
    CreateMutexW(nullptr, TRUE, globalName);
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
      // The running instance comes to the front on an empty text.
      CString text;
      DuiLogEvent(LOG_LEVEL_DEBUG, L"Command line:%s", text.GetString());
      DuiSystem::SendInstanceMessage(0, DuiSystem::GetAppID(), 1, mutexName, text);
      ShutDown();
      return FALSE;
    }
  }

  // The web view comes after every other control class; tearing the list down ends the library.
  DuiSystem::AddControlClass(
      new ControlClassInfo{&CDuiWkeView::ClassTag, &CDuiWkeView::CreateByTag, &wkeShutdown});

  CDlgBase* dlg = DuiSystem::CreateDuiDialog(L"dlg_main", nullptr, L"", TRUE, 0, TRUE);
  if (!dlg) {
    Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"皮肤中没有主窗口 dlg_main");
    ShutDown();
    return FALSE;
  }
  auto* handler = new CDuiHandlerMain;
  handler->SetDialog(dlg);
  DuiSystem::RegisterHandler(dlg, handler, L"", FALSE);
  DuiSystem::CreateNotifyDialog(L"dlg_notifymsg", L"");
  // The window is made modeless, so it shows itself; the loop below is its modal loop.
  dlg->SetModal(FALSE);
  dlg->Create(dlg->GetIDTemplate(), nullptr);
  dlg->RunModalLoop(0);

  ShutDown();
  return FALSE;
}
