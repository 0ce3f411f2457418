// The home page in a skinned main window with the real web view: the loading page first, the
// home page once it has loaded, the back button, and the script functions, which only the
// site's pages and the application's own see, and only when the skin has the web view's tab.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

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
// Nothing listens here until a test answers on it itself.
constexpr unsigned short kSilentPort = 18839;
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

// Answers one HTTP request on the silent port with a small page, once started.
class OneAnswer {
 public:
  OneAnswer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kSilentPort);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_ok = bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0 && listen(m_listener, 4) == 0;
    if (m_ok) m_thread = std::thread([this] { Serve(); });
  }
  ~OneAnswer() {
    closesocket(m_listener);
    if (m_thread.joinable()) m_thread.join();
    WSACleanup();
  }
  bool Listening() const { return m_ok; }

 private:
  void Serve() {
    SOCKET peer = accept(m_listener, nullptr, nullptr);
    if (peer == INVALID_SOCKET) return;
    char request[4096];
    recv(peer, request, sizeof(request), 0);
    const char answer[] =
        "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
        "<html><head><title>answered</title></head><body>answered</body></html>";
    send(peer, answer, sizeof(answer) - 1, 0);
    shutdown(peer, SD_SEND);
    closesocket(peer);
  }
  SOCKET m_listener = INVALID_SOCKET;
  bool m_ok = false;
  std::thread m_thread;
};

// The centre of the pixels of the view's drawing near the colour; false when there are none.
bool FindColour(wkeWebView view, int width, int height, DWORD rgb, POINT* centre) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  DWORD* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  wkePaint(view, dc, 0, 0);
  GdiFlush();
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      DWORD p = bits[y * width + x];
      auto close = [](int a, int b) { return a - b < 24 && b - a < 24; };
      if (close((p >> 16) & 0xFF, (rgb >> 16) & 0xFF) && close((p >> 8) & 0xFF, (rgb >> 8) & 0xFF) &&
          close(p & 0xFF, rgb & 0xFF)) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  if (n == 0) return false;
  centre->x = sx / n;
  centre->y = sy / n;
  return true;
}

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

  // The application's own pages in its webpage folder see them too; other files beside the
  // program do not.
  window.web->LoadFile((ExeFolder() + L"\\webpage\\probe.html").c_str());
  ASSERT_TRUE(window.WaitForPage(L"webpage/probe.html"));
  EXPECT_EQ(window.Title(), kSeesAll) << Utf8(window.Url().c_str());
  window.web->LoadFile((ExeFolder() + L"\\other\\probe.html").c_str());
  ASSERT_TRUE(window.WaitForPage(L"other/probe.html")) << Utf8(window.Url().c_str());
  EXPECT_EQ(window.Title(), kSeesNone);
  window.web->LoadFile((ExeFolder() + L"\\webpage\\probe.html").c_str());
  ASSERT_TRUE(window.WaitForPage(L"webpage/probe.html"));
  window.web->LoadFile((ExeFolder() + L"\\webpage\\..\\other\\probe.html").c_str());
  ASSERT_TRUE(window.WaitForPage(L"other/probe.html")) << Utf8(window.Url().c_str());
  EXPECT_EQ(window.Title(), kSeesNone) << "a way out of the webpage folder";
}

// Run in a process of its own: once bound, the functions stay bound for the process.
TEST(HomeWithoutWebTab, NoFunctionIsBoundWithoutTheWebViewTab) {
  HomeUrlSetting homeUrl(kSite + L"/probe.html");
  MainWindow window(L"tab_elsewhere");
  ASSERT_NE(window.web, nullptr);
  ASSERT_TRUE(window.WaitForPage(L"/probe.html")) << "the view shows " << Utf8(window.Url().c_str());
  EXPECT_EQ(window.Title(), kSeesNone);
}

TEST(HomePage, UnreachableSiteShowsAChinesePageWhoseRetryLoadsTheAddressAgain) {
  const std::wstring address = L"http://127.0.0.1:" + std::to_wstring(kSilentPort) + L"/home/index.html";
  HomeUrlSetting homeUrl(address);
  MainWindow window(L"tab_wkeview");
  ASSERT_NE(window.web, nullptr);
  ASSERT_TRUE(window.WaitForPage(address)) << "the view shows " << Utf8(window.Url().c_str());
  EXPECT_EQ(window.Title(), L"无法连接到软件站");

  OneAnswer site;
  ASSERT_TRUE(site.Listening()) << "port " << kSilentPort << " is taken";
  CRect rc = window.web->GetRect();
  POINT link{};
  ASSERT_TRUE(FindColour(window.web->GetWebView(), rc.Width(), rc.Height(), 0x1E88E5, &link)) << "no retry link drawn";
  wkeFireMouseEvent(window.web->GetWebView(), WM_LBUTTONDOWN, link.x, link.y, 0);
  wkeFireMouseEvent(window.web->GetWebView(), WM_LBUTTONUP, link.x, link.y, 0);
  ASSERT_TRUE(PumpUntil([&] { return window.Loaded() && window.Title() == L"answered"; }, 20000))
      << "after the retry the view shows " << Utf8(window.Title().c_str()) << " at " << Utf8(window.Url().c_str());
  EXPECT_EQ(window.Url(), address);
}

// The web view calls the program's script functions from inside its own library: one that fails
// inside (here the companion library's state query runs out of memory) answers as a failed call,
// and the page and the program go on.
TEST(HomePage, AScriptFunctionThatFailsInsideAnswersAsAFailedCall) {
  HomeUrlSetting homeUrl(kSite + L"/probe.html");
  MainWindow window(L"tab_wkeview");
  ASSERT_NE(window.web, nullptr);
  ASSERT_TRUE(window.WaitForPage(L"/probe.html")) << "the view shows " << Utf8(window.Url().c_str());
  ASSERT_EQ(window.Title(), kSeesAll);
  ScriptBridgeCalls failing = kCalls;
  failing.getSoftState = [](int) -> int { throw std::bad_alloc(); };
  SetScriptBridgeCalls(&failing);
  window.web->Navigate((kSite + L"/probe.html?failing").c_str());
  const bool loaded = window.WaitForPage(L"/probe.html?failing");
  SetScriptBridgeCalls(&kCalls);
  ASSERT_TRUE(loaded) << "the view shows " << Utf8(window.Url().c_str());
  EXPECT_EQ(window.Title(), L"function,function,function|0");
}
