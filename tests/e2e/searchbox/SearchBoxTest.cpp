// The caption's search box with the real program: the skin makes it a "Myedit" with its tip, a
// click opens its edit window, typed text lands there, and a press on the search image reaches
// the main window's handler as message 1 while the text stays in the box. Input goes through
// the system's queue.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/startup/AppRunner.h"
#include "tests/e2e/startup/Helpers.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr DWORD kStepTimeout = 15000;

}  // namespace

TEST(SearchBox, TypedTextAndTheSearchImageReachTheMainWindow) {
  SiteSettingsScope site(VANDREL_E2E_SITE_PORT);
  std::wstring folder = MakeAppCopy(L"searchbox");
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  ASSERT_TRUE(WaitForSettledCapture(main, kStepTimeout));

  // The box of the skin: 226 x 28 at 250 from the right, 44 from the top, its search image of
  // 20 x 20 at its right end.
  RECT client{};
  GetClientRect(main, &client);
  const int left = client.right - 250, top = 44;
  const RECT text{left + 8, top + 6, left + 226 - 24, top + 22};
  const POINT image{left + 226 - 2 - 10, top + 14};
  Capture shot = CaptureClient(main);
  EXPECT_TRUE(ColourNear(shot.At(left + 10, top + 4), 0xFFFFFF, 8)) << std::hex << shot.At(left + 10, top + 4);
  EXPECT_FALSE(ColourNear(shot.At(left - 6, top + 14), 0xFFFFFF, 40)) << "the caption's blue around the box";
  EXPECT_GT(CountNear(shot, text, 0xAAAAAA, 40), 10) << "the tip \"搜索软件\" in its grey";
  shot.SavePng(PicturePath(L"searchbox_tip"));

  ClickClientPoint(main, left + 60, top + 14);
  HWND edit = WaitForSearchBox(main, kStepTimeout);
  ASSERT_NE(edit, nullptr) << "no edit window over the search box";
  ASSERT_TRUE(TypeInto(edit, L"qq软件", kStepTimeout));

  ClickClientPoint(main, image.x, image.y);
  const std::string pressed = "name=edit-search, msg=1, wParam=0, lParam=0";
  ASSERT_TRUE(WaitFor([&] { return app.ToolkitLog().find(pressed) != std::string::npos; }, kStepTimeout))
      << "the main window's handler did not get the search image's press";
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(edit); }, kStepTimeout)) << "the edit window stays open";
  ASSERT_TRUE(WaitForSettledCapture(main, kStepTimeout));
  shot = CaptureClient(main);
  shot.SavePng(PicturePath(L"searchbox_typed"));
  EXPECT_GT(CountNear(shot, text, 0x333333, 60), 10) << "the typed text drawn by the box";
  EXPECT_TRUE(app.IsRunning());
}
