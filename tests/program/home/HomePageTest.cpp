// The home page in a skinned main window with the real web view: the loading page first, the
// home page once it has loaded, the back button, and the script functions, which only the
// site's pages and the application's own see, and only when the skin has the web view's tab.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pages/DuiHandlerHome.h"
#include "pages/DuiHandlerMain.h"
#include "pages/ScriptBridge.h"
#include "runtime/wkeview/DuiWkeView.h"
#include "src/OtherFun.h"
#include "tests/runtime/toolkit/TestSkin.h"

using namespace testskin;

namespace {

const std::wstring kSite = L"http://127.0.0.1:" HOME_TEST_PORT_TEXT;
const std::wstring kForeign = L"http://localhost:" HOME_TEST_PORT_TEXT;
constexpr const wchar_t* kSeesAll = L"function,function,function|1";
constexpr const wchar_t* kSeesNone = L"undefined,undefined,undefined|-1";

// The home page's part of the main dialog; webTab names the tab that holds the web view.
std::wstring MainDialog(const wchar_t* webTab) {
  return std::wstring(
             L"<?xml version=\"1.0\"?><dlg name=\"dlg_main\" width=\"640\" height=\"480\"><body>"
             L"<tabctrl name=\"tabctrl.main\" pos=\"0,0,-0,-0\" tab-height=\"1\">"
             L"<tab name=\"tab.home\" title=\"首页\">"
             L"<tabctrl name=\"tabctrl.webbrowser\" pos=\"0,0,-0,-0\" tab-height=\"1\">"
             L"<tab name=\"tab.loading\" title=\"加载\"><text name=\"home.loading\" pos=\"0,0,-0,-0\"/></tab>"
             L"<tab name=\"") +
         webTab +
         L"\" title=\"首页\"><wkeview name=\"webkit_soft\" pos=\"0,0,-0,-0\"/></tab>"
         L"</tabctrl>"
         L"<imgbtn name=\"button.back\" pos=\"8,8,+26,+26\"/>"
         L"</tab></tabctrl></body></dlg>";
}

const ScriptBridgeCalls kCalls = {
    [](int softId) { return softId == 1001 ? static_cast<int>(kSoftInstalled) : static_cast<int>(kSoftNotInstalled); },
    [](const SoftQuery*, SoftQueryResult*) { return 0; },
    [](int, int) { return 0; },
    [](const wchar_t*, int, CompanionDoneCallback) { return 0; },
    [](XlTaskHandle, XlTaskStatus*) { return 0; },
    [](const XlTaskRequest*) { return XlTaskHandle{0}; },
    [](XlTaskHandle) { return FALSE; },
};

std::wstring ExeFolder() {
  wchar_t dir[MAX_PATH] = {};
  GetModuleDir(dir);
  return dir;
}

// The per-user home page setting, restored afterwards.
class HomeUrlSetting {
 public:
  explicit HomeUrlSetting(const std::wstring& url) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZoVandrel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    wchar_t old[1024] = {};
    DWORD size = sizeof(old) - sizeof(wchar_t), type = 0;
    m_had = RegQueryValueExW(m_key, L"HomeUrl", nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS &&
            type == REG_SZ;
    m_old = old;
    Set(url);
  }
  ~HomeUrlSetting() {
    if (m_had)
      Set(m_old);
    else
      RegDeleteValueW(m_key, L"HomeUrl");
    RegCloseKey(m_key);
  }

 private:
  void Set(const std::wstring& value) {
    RegSetValueExW(m_key, L"HomeUrl", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  HKEY m_key = nullptr;
  bool m_had = false;
  std::wstring m_old;
};

// A main window of the given skin with the program's main window handler, as start-up makes it.
class MainWindow {
 public:
  explicit MainWindow(const wchar_t* webTab) : m_toolkit("<root/>") {
    before = SetScriptBridgeCalls(&kCalls);
    wkeSetTrustedOrigin(kSite.c_str());
    DuiSystem::AddControlClass(new ControlClassInfo{&CDuiWkeView::ClassTag, &CDuiWkeView::CreateByTag, &wkeShutdown});
    dlg = DuiSystem::CreateDuiDialog(MainDialog(webTab).c_str(), nullptr, L"", TRUE, 0, TRUE);
    if (!dlg) return;
    main = new CDuiHandlerMain;
    main->SetDialog(dlg);
    DuiSystem::RegisterHandler(dlg, main, L"", FALSE);
    dlg->SetModal(FALSE);
    dlg->Create(dlg->GetIDTemplate(), nullptr);
    home = dynamic_cast<CDuiHandlerHome*>(DuiSystem::GetDuiHandler(1));
    web = dynamic_cast<CDuiWkeView*>(dlg->FindControl(L"webkit_soft"));
  }
  ~MainWindow() { SetScriptBridgeCalls(before); }

  std::wstring Url() const { return web && web->GetWebView() ? web->GetWebView()->GetURL() : L"(no view)"; }
  std::wstring Title() const { return web && web->GetWebView() ? web->GetWebView()->GetTitle() : L"(no view)"; }
  bool Loaded() const { return web && web->GetWebView() && web->GetWebView()->IsLoadComplete(); }
  // Waits until the view has loaded a page whose address ends with the text.
  bool WaitForPage(const std::wstring& urlEnd) {
    return PumpUntil(
        [&] {
          std::wstring url = Url();
          return Loaded() && url.size() >= urlEnd.size() &&
                 url.compare(url.size() - urlEnd.size(), urlEnd.size(), urlEnd) == 0;
        },
        20000);
  }

  ToolkitFixture m_toolkit;
  const ScriptBridgeCalls* before = nullptr;
  CDlgBase* dlg = nullptr;
  CDuiHandlerMain* main = nullptr;
  CDuiHandlerHome* home = nullptr;
  CDuiWkeView* web = nullptr;
};

}  // namespace

TEST(HomePage, LoadingPageThenHomePageOnceThenBackAndOnlyTrustedPagesSeeTheFunctions) {
  HomeUrlSetting homeUrl(kSite + L"/probe.html");
  MainWindow window(L"tab_wkeview");
  ASSERT_NE(window.dlg, nullptr);
  ASSERT_NE(window.home, nullptr) << "the home page's handler comes right after the main window's";
  ASSERT_NE(window.web, nullptr);
  ASSERT_NE(window.home->GetTimerId(), 0u);

  // The loading page first; the home page as soon as it has loaded, and the timer is gone.
  ASSERT_TRUE(window.WaitForPage(L"/probe.html")) << "the view shows " << Utf8(window.Url().c_str());
  EXPECT_EQ(window.home->GetTimerId(), 0u);
  ASSERT_TRUE(window.web->GetWebView()->CanGoBack());
  EXPECT_EQ(window.Title(), kSeesAll) << "the site's page sees the three functions";

  // Ticks after that, of any id, leave the view alone.
  window.home->OnTimer(0, L"");
  window.home->OnTimer(window.main->GetPollTimerId(), L"");
  EXPECT_TRUE(window.Loaded()) << "no new load was asked for";
  EXPECT_EQ(window.Url(), kSite + L"/probe.html");

  // A page of another origin, with the same server behind it, sees none.
  window.web->Navigate((kForeign + L"/probe.html").c_str());
  ASSERT_TRUE(window.WaitForPage(kForeign + L"/probe.html"));
  EXPECT_EQ(window.Title(), kSeesNone);

  // The back button: only a click (code 2) goes back; the press is only logged.
  EXPECT_EQ(window.home->OnDuiMessage(1, L"button.back", MSG_BUTTON_DOWN, 0, 0), 0);
  EXPECT_EQ(window.Url(), kForeign + L"/probe.html");
  EXPECT_EQ(window.home->OnDuiMessage(1, L"button.back", MSG_BUTTON_UP, 0, 0), 1);
  ASSERT_TRUE(window.WaitForPage(kSite + L"/probe.html")) << Utf8(window.Url().c_str());
  EXPECT_EQ(window.Title(), kSeesAll);

  // The application's own page sees them too.
  window.web->LoadFile((ExeFolder() + L"\\webpage\\probe.html").c_str());
  ASSERT_TRUE(window.WaitForPage(L"probe.html"));
  EXPECT_EQ(window.Title(), kSeesAll) << Utf8(window.Url().c_str());
}

// Run in a process of its own: once bound, the functions stay bound for the process.
TEST(HomeWithoutWebTab, NoFunctionIsBoundWithoutTheWebViewTab) {
  HomeUrlSetting homeUrl(kSite + L"/probe.html");
  MainWindow window(L"tab_elsewhere");
  ASSERT_NE(window.web, nullptr);
  ASSERT_TRUE(window.WaitForPage(L"/probe.html")) << "the view shows " << Utf8(window.Url().c_str());
  EXPECT_EQ(window.Title(), kSeesNone);
}
