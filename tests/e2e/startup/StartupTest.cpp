// Start-up, single instance, the download folder on a first start, a missing download engine,
// the six pages under real mouse input, and shut-down, all with the real program.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/e2e/startup/AppRunner.h"
#include "tests/e2e/startup/Places.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;  // Wine under a loaded machine starts slowly
constexpr DWORD kExitTimeout = 30000;

class StartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::wstring site = L"http://127.0.0.1:" + std::to_wstring(VANDREL_E2E_SITE_PORT);
    s_oldSite = GetUserSetting(L"SiteUrl");
    s_oldHome = GetUserSetting(L"HomeUrl");
    SetUserSetting(L"SiteUrl", site);
    SetUserSetting(L"HomeUrl", site + L"/home/index.html");
  }
  static void TearDownTestSuite() {
    for (auto [name, old] : {std::pair{L"SiteUrl", s_oldSite}, std::pair{L"HomeUrl", s_oldHome}}) {
      if (old.empty())
        DeleteUserSetting(name);
      else
        SetUserSetting(name, old);
    }
  }
  static std::wstring s_oldSite, s_oldHome;
};
std::wstring StartupTest::s_oldSite, StartupTest::s_oldHome;

// A copy of the application folder whose loose resource file leaves "appMutex" empty; the
// package still supplies every other file.
std::wstring MakeCopyWithoutMutex(const std::wstring& name) {
  std::wstring folder = MakeAppCopy(name);
  // The skin's own resource file, the one packed into Vandrel.ui.
  std::string resource = ReadFileUtf8(L"Z:" VANDREL_E2E_SKIN_RESOURCE);
  const std::string from = "name=\"appMutex\" value=\"VandrelSoftwareManager\"";
  size_t at = resource.find(from);
  if (at == std::string::npos) return std::wstring();
  resource.replace(at, from.size(), "name=\"appMutex\" value=\"\"");
  CreateDirectoryW((folder + L"\\xml").c_str(), nullptr);
  HANDLE file = CreateFileW((folder + L"\\xml\\resource.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr);
  DWORD written = 0;
  WriteFile(file, resource.data(), static_cast<DWORD>(resource.size()), &written, nullptr);
  CloseHandle(file);
  return folder;
}

}  // namespace

TEST_F(StartupTest, SecondLaunchHandsOverAndEndsWithoutWindow) {
  std::wstring folder = MakeAppCopy(L"second");
  AppProcess first(folder);
  ASSERT_TRUE(first.Start());
  HWND main = first.WaitForMainWindow(kStartTimeout);
  ASSERT_NE(main, nullptr) << "the first instance opened no main window";

  // Another window in front, so that the hand-over has something to undo.
  HWND other = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"e2e other window", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetWindowPos(other, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(other);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == other; }, 5000)) << "the other window did not come to the front";

  AppProcess second(folder);
  ASSERT_TRUE(second.Start());
  // Watched for its whole life: it must never show a window.
  bool showedWindow = false;
  ASSERT_TRUE(WaitFor(
      [&] {
        showedWindow = showedWindow || !second.VisibleWindows().empty();
        return !second.IsRunning();
      },
      kExitTimeout))
      << "the second instance did not end";
  EXPECT_FALSE(showedWindow);
  EXPECT_EQ(second.ExitCode(), 0u);

  // The first instance took exactly one hand-over (uID 100) and is still there.
  ASSERT_TRUE(WaitFor([&] { return CountOccurrences(first.ToolkitLog(), "CDuiHandlerMain::OnDuiMessage:uID=100,") >= 1; },
                      10000))
      << first.ToolkitLog();
  Sleep(500);
  EXPECT_EQ(CountOccurrences(first.ToolkitLog(), "CDuiHandlerMain::OnDuiMessage:uID=100,"), 1u);
  EXPECT_TRUE(first.IsRunning());
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }, 5000)) << "the first instance is not in front";
  EXPECT_NE(CountOccurrences(second.ToolkitLog(), "Command line:"), 0u);
  DestroyWindow(other);
}

TEST_F(StartupTest, EmptyAppMutexAllowsTwoInstances) {
  std::wstring folder = MakeCopyWithoutMutex(L"nomutex");
  ASSERT_FALSE(folder.empty()) << "the skin's resource file names no appMutex to clear";
  AppProcess first(folder), second(folder);
  ASSERT_TRUE(first.Start());
  ASSERT_NE(first.WaitForMainWindow(kStartTimeout), nullptr);
  ASSERT_TRUE(second.Start());
  EXPECT_NE(second.WaitForMainWindow(kStartTimeout), nullptr) << "the second instance opened no window";
  EXPECT_TRUE(first.IsRunning());
  EXPECT_TRUE(second.IsRunning());
}

TEST_F(StartupTest, FirstStartStoresTheDefaultFolder) {
  std::wstring folder = MakeAppCopy(L"firststart");
  DeleteUserSetting(L"DownLoadPath");
  AppProcess app(folder);
  ASSERT_TRUE(app.Start());
  ASSERT_NE(app.WaitForMainWindow(kStartTimeout), nullptr);

  std::wstring stored = GetUserSetting(L"DownLoadPath");
  ASSERT_FALSE(stored.empty()) << "no default folder in the registry";
  EXPECT_TRUE(DirectoryExists(stored)) << ToUtf8(stored);
  std::string setting = ReadFileUtf8(folder + L"\\Setting.xml");
  ASSERT_FALSE(setting.empty()) << "no Setting.xml written";
  EXPECT_NE(setting.find(ToUtf8(stored)), std::string::npos) << setting;
  EXPECT_NE(app.ProgramLog().find("下载组件初始化成功"), std::string::npos) << app.ProgramLog();
}

TEST_F(StartupTest, MissingDownloadEngineIsLoggedAndWindowOpens) {
  std::wstring folder = MakeAppCopy(L"noengine", {L"xldl.dll"});
  ASSERT_FALSE(FileExists(folder + L"\\xldl.dll"));
  AppProcess app(folder);
  ASSERT_TRUE(app.Start());
  EXPECT_NE(app.WaitForMainWindow(kStartTimeout), nullptr) << "no main window without the engine";
  std::string log = app.ProgramLog();
  EXPECT_NE(log.find("下载组件初始化失败"), std::string::npos) << log;
  EXPECT_EQ(log.find("下载组件初始化成功"), std::string::npos);
}

TEST_F(StartupTest, ClosingTheMainWindowEndsTheProcess) {
  std::wstring folder = MakeAppCopy(L"close");
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  RECT rc{};
  GetClientRect(main, &rc);
  ClickClientPoint(main, rc.right - 21, 13);  // the caption's close button
  ASSERT_TRUE(app.WaitForExit(kExitTimeout)) << "the process did not end after its window closed";
  EXPECT_EQ(app.ExitCode(), 0u);
}

// Clicks through the pages with real mouse input and checks a few pixels of each: the selected
// tab's highlight and something only that page draws.
TEST_F(StartupTest, PagesFollowRealClicks) {
  std::wstring folder = MakeAppCopy(L"pages");
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  // The first fill of the category strips, once the companion library's first data is ready.
  EXPECT_TRUE(WaitFor([&] { return app.ToolkitLog().find("name=tabctrl.controls, msg=1, wParam=0") != std::string::npos; },
                      30000))
      << "the catalogue strip was not filled";

  struct PageCheck {
    const wchar_t* shot;
    std::function<void(const Capture&)> check;
  };
  const PageCheck pages[] = {
      {L"page_home", [](const Capture& c) {
         EXPECT_GT(CountDarkPixels(c, 18, 98, 44, 124), 3) << "no back button on the home page";
       }},
      {L"page_treasury", [](const Capture& c) {
         EXPECT_TRUE(ColourNear(c.At(896, 100), 0xF7F9FC, 6)) << std::hex << c.At(896, 100);
         EXPECT_GT(CountDarkPixels(c, 924, 96, 948, 120), 3) << "no strip arrows on the catalogue page";
         EXPECT_GT(CountDarkPixels(c, 790, 134, 900, 154), 10) << "no sort box on the catalogue page";
       }},
      {L"page_update", [](const Capture& c) {
         EXPECT_GT(CountDarkPixels(c, 26, 98, 400, 126), 20) << "no summary line on the update page";
       }},
      {L"page_uninstall", [](const Capture& c) {
         EXPECT_TRUE(ColourNear(c.At(940, 93), 0xF7F9FC, 6)) << std::hex << c.At(940, 93);
         EXPECT_EQ(CountDarkPixels(c, 790, 134, 900, 154), 0) << "the uninstall page has no sort box";
       }},
      {L"page_download", [](const Capture& c) {
         EXPECT_GT(CountDarkPixels(c, 656, 98, 734, 118), 10) << "no download list buttons";
       }},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "page " << i);
    POINT pt = MainTab(i);
    ClickClientPoint(main, pt.x, pt.y);
    // Away from the strip, so that no tab shows its hover back.
    Sleep(300);
    SetCursorPos(0, 0);
    bool selected = WaitFor(
        [&] {
          Capture c = CaptureClient(main);
          return c.width > 0 && ((c.At(10 + 80 * i + 6, 12) >> 16) & 0xFF) >= 0x50;
        },
        10000);
    Capture c = CaptureClient(main);
    c.SavePng(PicturePath(pages[i].shot));
    EXPECT_TRUE(selected) << "tab " << i << " shows no selection";
    for (int other = 0; other < 5; ++other) {
      if (other == i) continue;
      EXPECT_LT((c.At(10 + 80 * other + 6, 12) >> 16) & 0xFF, 0x40u) << "tab " << other;
    }
    EXPECT_TRUE(ColourNear(c.At(5, 5), 0x1E88E5, 24)) << "caption band";
    pages[i].check(c);
  }

  // The download page always sees its first tab selected again.
  EXPECT_TRUE(WaitFor([&] { return app.ToolkitLog().find("name=tabctrl.download, msg=1, wParam=0") != std::string::npos; },
                      10000));

  // Two switches to the uninstall page rebuild its strip the same way.
  auto uninstallStrip = [&] {
    POINT pt = MainTab(3);
    ClickClientPoint(main, pt.x, pt.y);
    Sleep(300);
    SetCursorPos(0, 0);
    // The strip once it has settled: two captures in a row that agree (hover effects fade).
    auto grab = [&] {
      Capture c = CaptureClient(main);
      std::vector<DWORD> strip;
      for (int y = 92; y < 126 && y < c.height; ++y)
        for (int x = 10; x < 950 && x < c.width; ++x) strip.push_back(c.At(x, y));
      return strip;
    };
    std::vector<DWORD> last = grab(), now;
    WaitFor([&] {
      Sleep(200);
      now = grab();
      bool settled = now == last;
      last = now;
      return settled;
    }, 10000);
    return last;
  };
  // Back on the home page (its tab selected) before each switch.
  auto showHome = [&] {
    POINT home = MainTab(0);
    ClickClientPoint(main, home.x, home.y);
    SetCursorPos(0, 0);
    DWORD seen = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          Capture c = CaptureClient(main);
          seen = c.width > 0 ? c.At(10 + 6, 12) : 0;
          return ((seen >> 16) & 0xFF) >= 0x50;
        },
        10000))
        << "the home tab shows no selection: " << std::hex << seen;
  };
  showHome();
  std::vector<DWORD> first = uninstallStrip();
  showHome();
  std::vector<DWORD> second = uninstallStrip();
  EXPECT_TRUE(first == second) << "the uninstall strip differs between two switches";
}

// The main menu's items open their modal dialogs over the main window, and closing a dialog
// leaves the main window running.
TEST_F(StartupTest, MenuItemsOpenTheirDialogs) {
  std::wstring folder = MakeAppCopy(L"menu");
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));

  struct Item {
    int row;  // the item's row in the menu, 30 px each
    const wchar_t* title;
  };
  for (const Item& item : {Item{0, L"设置"}, Item{1, L"意见反馈"}}) {
    SCOPED_TRACE(ToUtf8(item.title));
    std::vector<HWND> before = app.VisibleWindows();
    RECT rc{};
    GetClientRect(main, &rc);
    ClickClientPoint(main, rc.right - 81, 13);  // the caption's menu button
    // The menu is the new dialog-class window standing under the button (its bottom-left
    // corner); a tooltip, or a window not yet placed, is not taken for it.
    POINT under{rc.right - 96, 26};
    ClientToScreen(main, &under);
    HWND menu = nullptr;
    std::string seen;
    ASSERT_TRUE(WaitFor(
        [&] {
          seen.clear();
          for (HWND w : app.VisibleWindows()) {
            if (std::find(before.begin(), before.end(), w) != before.end()) continue;
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 63);
            RECT wr{};
            GetWindowRect(w, &wr);
            char line[160];
            snprintf(line, sizeof(line), " [%s at %ld,%ld-%ld,%ld]", ToUtf8(cls).c_str(), wr.left, wr.top, wr.right,
                     wr.bottom);
            seen += line;
            if (wcscmp(cls, L"#32770") == 0 && wr.left == under.x && wr.top == under.y) menu = w;
          }
          return menu != nullptr;
        },
        10000))
        << "no menu opened at " << under.x << "," << under.y << "; new windows:" << seen;
    ClickClientPoint(menu, 40, item.row * 30 + 15);
    HWND dialog = nullptr;
    std::wstring titles;
    ASSERT_TRUE(WaitFor(
        [&] {
          titles.clear();
          for (HWND w : app.VisibleWindows()) {
            wchar_t title[64] = {};
            GetWindowTextW(w, title, 63);
            titles += L" \"" + std::wstring(title) + L"\"";
            if (wcscmp(title, item.title) == 0) dialog = w;
          }
          return dialog != nullptr;
        },
        10000))
        << "the dialog did not open; visible windows:" << ToUtf8(titles);
    EXPECT_TRUE(WaitForSettledCapture(dialog, 10000)) << "the dialog's picture did not settle";
    CaptureClient(dialog).SavePng(PicturePath(item.row == 0 ? L"dialog_setting" : L"dialog_suggest"));
    RECT drc{};
    GetClientRect(dialog, &drc);
    ClickClientPoint(dialog, drc.right - 21, 20);  // the dialog's close button
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000))
        << "the dialog did not close";
    EXPECT_TRUE(app.IsRunning());
    EXPECT_TRUE(IsWindowVisible(main));
  }
}

// Once the companion library's first load has ended, the main window shows the site's home page
// in its web view (the banner of the reference home page).
TEST_F(StartupTest, HomePageOfTheSiteShowsInTheWebView) {
  std::wstring folder = MakeAppCopy(L"home");
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  SetCursorPos(0, 0);
  int banner = 0;
  bool shown = WaitFor(
      [&] {
        Capture c = CaptureClient(main);
        banner = 0;
        for (int x = 300; x < 700; x += 10)
          if (ColourNear(c.At(x, 110), 0x2D8CF0, 16)) ++banner;
        return banner > 30;
      },
      45000);
  CaptureClient(main).SavePng(PicturePath(L"page_home_site"));
  EXPECT_TRUE(shown) << "banner pixels: " << banner;
}
