// The uninstall page with the real program: a demo package installed by its own installer run
// silently shows under "软件卸载" in "全部软件" and in its category; pressing its row's uninstall
// button runs its uninstaller, the package leaves the uninstall registry, and its row is gone
// once the page has filled the grid again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/startup/AppRunner.h"
#include "tests/e2e/startup/Helpers.h"
#include "tests/e2e/startup/Places.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr const wchar_t* kDemoKey = L"VandrelDemo.Notepad";  // its uninstall key
// "办公软件", the demo's category, is the fourth of the feed: tab 4 of the strip after "全部软件".
constexpr int kDemoCategoryTab = 4;

// Dark pixels of the first row's name column: its name and second line.
int FirstRowText(HWND main) {
  Capture c = CaptureClient(main);
  return CountDarkPixels(c, 110, kListTop + 4, 440, kListTop + kRowHeight - 4);
}

class UninstallE2E : public ::testing::Test {
 protected:
  void SetUp() override { m_wasInstalled = UninstallKeyExists(kDemoKey); }
  void TearDown() override {
    if (!m_wasInstalled) UninstallDemo(kDemoKey);
  }
  SiteSettingsScope m_site{VANDREL_E2E_SITE_PORT};
  bool m_wasInstalled = false;
};

// The number of times the page was told that tab became selected, from the toolkit's trace of
// each message.
size_t TabFills(const AppProcess& app, int tab) {
  const std::string log = app.ToolkitLog();
  const std::string wanted = "name=tabctrl.uninstall, msg=1, wParam=" + std::to_string(tab) + ",";
  size_t n = 0;
  for (size_t at = log.find("CDuiHandlerDuiUninstall::OnDuiMessage"); at != std::string::npos;
       at = log.find("CDuiHandlerDuiUninstall::OnDuiMessage", at + 1)) {
    if (log.substr(at, log.find('\n', at) - at).find(wanted) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace

TEST_F(UninstallE2E, DemoPackageIsListedAndUninstalledFromItsRow) {
  ASSERT_FALSE(m_wasInstalled) << "the demo is installed already; this test installs and removes it itself";
  ASSERT_TRUE(RunAndWait(std::wstring(L"\"") + VANDREL_E2E_DEMO_INSTALLER + L"\" /S", 120000))
      << "the demo installer did not run to its end";
  ASSERT_TRUE(WaitFor([] { return UninstallKeyExists(kDemoKey); }, 30000))
      << "the demo installer wrote no uninstall entry";

  AppProcess app(MakeAppCopy(L"uninstall"));
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  // The main window builds the strip on the library's first data and again once loading has
  // ended; after that only a switch to the page builds it.
  ASSERT_TRUE(WaitFor([&] { return TabFills(app, 0) >= 2; }, 60000))
      << "the uninstall strip was not built twice while loading; fills seen: " << TabFills(app, 0);

  // "软件卸载": the strip is built again and its first tab, all installed programs, filled.
  const size_t fillsBefore = TabFills(app, 0);
  POINT page = MainTab(3);
  ClickClientPoint(main, page.x, page.y);
  SetCursorPos(0, 0);
  ASSERT_TRUE(WaitFor([&] { return TabFills(app, 0) > fillsBefore; }, 10000))
      << "the page was not filled on its selection";
  bool listed = WaitFor([&] { return FirstRowText(main) > 40; }, 10000);
  CaptureClient(main).SavePng(PicturePath(L"uninstall_all"));
  ASSERT_TRUE(listed) << "no row under 全部软件; dark pixels " << FirstRowText(main);

  // Its category lists it too.
  POINT category = CategoryTab(kDemoCategoryTab);
  ClickClientPoint(main, category.x, category.y);
  SetCursorPos(0, 0);
  ASSERT_TRUE(WaitFor([&] { return TabFills(app, kDemoCategoryTab) > 0; }, 10000)) << "the category tab was not filled";
  listed = WaitFor([&] { return FirstRowText(main) > 40; }, 10000);
  CaptureClient(main).SavePng(PicturePath(L"uninstall_category"));
  ASSERT_TRUE(listed) << "no row in the demo's category; dark pixels " << FirstRowText(main);

  // The row's uninstall button, at the right end of its last cell.
  RECT rc{};
  GetClientRect(main, &rc);
  ClickClientPoint(main, rc.right - 8 - 74, kListTop + 36);
  SetCursorPos(0, 0);
  EXPECT_TRUE(WaitFor([&] { return app.ToolkitLog().find("name=UninstallSoft, msg=1") != std::string::npos; }, 10000))
      << "the button's press did not reach the page";
  ASSERT_TRUE(WaitFor([] { return !UninstallKeyExists(kDemoKey); }, 60000))
      << "the demo's uninstall entry is still there";
  bool gone = WaitFor([&] { return FirstRowText(main) < 5; }, 20000);
  CaptureClient(main).SavePng(PicturePath(L"uninstall_after"));
  EXPECT_TRUE(gone) << "the row is still shown; dark pixels " << FirstRowText(main);

  // And the first tab no longer lists it.
  POINT all = CategoryTab(0);
  ClickClientPoint(main, all.x, all.y);
  SetCursorPos(0, 0);
  EXPECT_TRUE(WaitFor([&] { return FirstRowText(main) < 5; }, 10000))
      << "全部软件 still shows a row; dark pixels " << FirstRowText(main);

  app.Kill();
}
