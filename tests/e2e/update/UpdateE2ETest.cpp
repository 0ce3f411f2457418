// The update page with the real program: the demo notepad installed silently in its first
// version (1.0.0) shows under "软件升级" in the release group; pressing its row's one-key update
// button downloads the second version from the reference site and installs it, after which the
// uninstall registry holds 2.1.0. The test uninstalls what it installed.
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

// Client layout of the update page, from the skin: the page at (10, 90), the tree 68 pixels
// below its top, two group rows of 36 pixels (the pre-release group empty), then package rows of
// 72; the one-key button at "125, 20, 215, 52" of the last cell, which starts after columns of
// 110, 280, 110, 100 and 100 pixels.
constexpr int kFirstRowTop = 90 + 68 + 36 + 36;
constexpr int kUpdateRowHeight = 72;
constexpr int kButtonCellLeft = 10 + 110 + 280 + 110 + 100 + 100;
POINT OneKeyButton() { return POINT{kButtonCellLeft + (125 + 215) / 2, kFirstRowTop + (20 + 52) / 2}; }

// Dark pixels of the first package row's name column: its name and second line.
int FirstRowText(HWND main) {
  Capture c = CaptureClient(main);
  return CountDarkPixels(c, 10 + 110, kFirstRowTop + 4, 10 + 110 + 280, kFirstRowTop + kUpdateRowHeight - 4);
}

class UpdateE2E : public ::testing::Test {
 protected:
  void SetUp() override { m_wasInstalled = UninstallKeyExists(kDemoKey); }
  void TearDown() override {
    if (!m_wasInstalled) UninstallDemo(kDemoKey);
  }
  SiteSettingsScope m_site{VANDREL_E2E_SITE_PORT};
  bool m_wasInstalled = false;
};

}  // namespace

TEST_F(UpdateE2E, AnOldDemoIsListedAndUpdatedFromItsRow) {
  ASSERT_FALSE(m_wasInstalled) << "the demo is installed already; this test installs and removes it itself";
  ASSERT_TRUE(RunAndWait(std::wstring(L"\"") + VANDREL_E2E_OLD_INSTALLER + L"\" /S", 120000))
      << "the old demo installer did not run to its end";
  ASSERT_TRUE(WaitFor([] { return UninstallValue(kDemoKey, L"DisplayVersion") == L"1.0.0"; }, 30000))
      << "the old demo wrote no uninstall entry of 1.0.0; version seen: "
      << ToUtf8(UninstallValue(kDemoKey, L"DisplayVersion"));

  AppProcess app(MakeAppCopy(L"update"));
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));

  POINT page = MainTab(2);  // "软件升级"
  ClickClientPoint(main, page.x, page.y);
  SetCursorPos(0, 0);
  bool listed = WaitFor([&] { return FirstRowText(main) > 40; }, 60000);
  CaptureClient(main).SavePng(PicturePath(L"update_listed"));
  ASSERT_TRUE(listed) << "no package row under 正式版升级; dark pixels " << FirstRowText(main);

  POINT button = OneKeyButton();
  ClickClientPoint(main, button.x, button.y);
  SetCursorPos(0, 0);
  EXPECT_TRUE(WaitFor([&] { return app.ToolkitLog().find("name=OneUpdateSoft, msg=1") != std::string::npos; }, 10000))
      << "the button's press did not reach the page";
  const bool updated = WaitFor([] { return UninstallValue(kDemoKey, L"DisplayVersion") == L"2.1.0"; }, 180000);
  CaptureClient(main).SavePng(PicturePath(L"update_after"));
  EXPECT_TRUE(updated) << "the uninstall registry shows version "
                       << ToUtf8(UninstallValue(kDemoKey, L"DisplayVersion"));

  app.Kill();
}
