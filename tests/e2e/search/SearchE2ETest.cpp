// A search with the real program, real input and the reference site: part of a demo package's
// Chinese name typed into the caption's search box and Enter pressed lists the package on the
// search page; its one-key setup downloads and installs it (the uninstall registry holds it) and
// the row turns to its "Setup" button. The test uninstalls what it installed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/startup/AppRunner.h"
#include "tests/e2e/startup/Helpers.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr DWORD kStepTimeout = 15000;
constexpr const wchar_t* kDemoKey = L"VandrelDemo.Player";  // its uninstall key

class SearchE2ETest : public DemoInstallTest {
 protected:
  SearchE2ETest() : DemoInstallTest(kDemoKey, VANDREL_E2E_SITE_PORT) {}
};

}  // namespace

TEST_F(SearchE2ETest, AChineseKeywordListsTheDemoAndItsOneKeySetupInstallsIt) {
  std::wstring folder = MakeAppCopy(L"search");
  const std::wstring downloads = SetDownloadFolder(folder, L"downloads");
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  ASSERT_TRUE(WaitForFreshFeed(app, 30000));
  ASSERT_TRUE(WaitForSettledCapture(main, kStepTimeout));

  // The search box of the skin: 226 x 28 at 250 from the right, 44 from the top.
  RECT client{};
  GetClientRect(main, &client);
  const int left = client.right - 250, top = 44;
  ClickClientPoint(main, left + 60, top + 14);
  HWND edit = WaitForSearchBox(main, kStepTimeout);
  ASSERT_NE(edit, nullptr) << "no edit window over the search box";
  ASSERT_TRUE(TypeInto(edit, L"播放器", kStepTimeout));
  PressEnter();
  ASSERT_TRUE(WaitFor(
      [&] {
        return ToolkitLogCount(app, "CDuiHandlerMain::OnDuiMessage:uID=") > 0 &&
               ToolkitLogCount(app, "name=edit-search, msg=1") > 0;
      },
      kStepTimeout))
      << "Enter did not reach the main window as a search";
  SetCursorPos(0, 0);

  // One result, the demo player, with its one-key setup button.
  std::vector<RECT> buttons;
  ASSERT_TRUE(WaitFor(
      [&] {
        buttons = RowButtons(CaptureClient(main), kSetupBlue);
        return buttons.size() == 1;
      },
      kStepTimeout))
      << buttons.size() << " row buttons on the search page";
  CaptureClient(main).SavePng(PicturePath(L"search_results"));
  const RECT button = buttons.front();

  ClickClientPoint(main, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
  SetCursorPos(0, 0);
  ASSERT_TRUE(WaitFor(
      [&] {
        return ToolkitLogCount(app, "CDuiHandlerSearch::OnDuiMessage") > 0 &&
               ToolkitLogCount(app, "name=SetupSoft, msg=1") > 0;
      },
      kStepTimeout))
      << "the row's one-key setup did not reach the search page";
  ASSERT_TRUE(WaitFor([] { return UninstallKeyExists(kDemoKey); }, 120000)) << "the package was not installed";
  EXPECT_TRUE(FileExists(downloads + L"\\演示播放器.exe")) << "the installer is not in the download folder";
  // The finished row keeps only its "Setup" button, in the same place.
  EXPECT_TRUE(WaitFor(
      [&] {
        buttons = RowButtons(CaptureClient(main), kInstallGreen);
        return buttons.size() == 1 && buttons.front().top >= button.top - 4 && buttons.front().top <= button.top + 4;
      },
      kStepTimeout))
      << "the row did not show its 安装 button: " << buttons.size() << " green buttons";
  CaptureClient(main).SavePng(PicturePath(L"search_installed"));

  ClickClientPoint(main, client.right - 21, 13);  // the caption's close button
  EXPECT_TRUE(app.WaitForExit(30000));
}
