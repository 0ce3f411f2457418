// The home page in the real program with the reference site: every featured package shows the
// state the program answers, a card's button downloads its installer into the download folder,
// the badge follows, and the same button then installs it through the companion library, after
// which the uninstall registry holds it. The installed package is uninstalled again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/startup/AppRunner.h"
#include "tests/e2e/startup/Helpers.h"
#include "tests/e2e/startup/Places.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
// The package the test downloads and installs: 演示播放器, the first card of the second row.
constexpr int kSoftId = 1004;
constexpr const wchar_t* kInstaller = L"VandrelPlayer-1.0.0.exe";
constexpr const wchar_t* kUninstallKey = L"VandrelDemo.Player";

constexpr int kCard = 3;  // 1004's card

// Dark pixels of the download grid's first row in its name column.
int FirstDownloadRow(HWND main) {
  return CountDarkPixels(CaptureClient(main), 66, kListTop + 4, 420, kListTop + kRowHeight - 4);
}

class HomeTest : public DemoInstallTest {
 protected:
  HomeTest() : DemoInstallTest(kUninstallKey, VANDREL_E2E_SITE_PORT) {}
};

}  // namespace

TEST_F(HomeTest, CardDownloadsThenInstallsAndTheBadgesFollow) {
  std::wstring folder = MakeAppCopy(L"home");
  // A download folder of this copy's own.
  const std::wstring downloads = SetDownloadFolder(folder, L"downloads") + L"\\";

  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  SetCursorPos(0, 0);

  // The main window shows the home page once more when the catalogue has loaded; clicks before
  // that page has arrived would be lost.
  ASSERT_TRUE(
      WaitFor([&] { return app.ProgramLog().find("once the catalogue has loaded") != std::string::npos; }, 90000))
      << app.ProgramLog();

  // Every card asks the program: nothing is installed, so each has its download button and the
  // grey badge. Without the program behind the page the buttons would stay off.
  Capture seen;
  bool ready = WaitFor(
      [&] {
        seen = CaptureClient(main);
        if (seen.width == 0) return false;
        for (int i = 0; i < 6; ++i) {
          if (!ColourNear(seen.At(ButtonFace(i).x, ButtonFace(i).y), kButtonDownload, 10)) return false;
          if (!ColourNear(seen.At(BadgeFace(i).x, BadgeFace(i).y), kBadgeNone, 6)) return false;
        }
        return true;
      },
      60000);
  if (!ready) seen.SavePng(folder + L"\\home-start.png");
  ASSERT_TRUE(ready) << "the cards do not all show a download button: card 0 button "
                     << (seen.width ? Hex(seen.At(ButtonFace(0).x, ButtonFace(0).y)) : "no capture");

  // Download. The page may still be arriving: a click it did not see is made again (a second
  // start of a listed package would start nothing anyway).
  POINT centre = ButtonCentre(kCard);
  const std::string started = "web download " + std::to_string(kSoftId) + ": task ";
  bool downloading = false;
  for (int attempt = 0; attempt < 5 && !downloading; ++attempt) {
    ClickClientPoint(main, centre.x, centre.y);
    downloading = WaitFor([&] { return app.ProgramLog().find(started) != std::string::npos; }, 4000);
  }
  ASSERT_TRUE(downloading) << "no download started:\n" << app.ProgramLog();
  SetCursorPos(0, 0);  // once the release has arrived: hovering changes the button's colour
  const std::wstring installer = downloads + kInstaller;

  // Downloading: "下载中" with its button off.
  EXPECT_TRUE(CardShows(main, kCard, kBadgeDone, kButtonOff, 10000)) << "downloading";

  // "下载管理" shows it running, with a progress band that grows, and then finished.
  ClickAway(main, MainTab(4));
  ASSERT_TRUE(WaitFor(
      [&] { return app.ToolkitLog().find("name=tabctrl.download, msg=1, wParam=0") != std::string::npos; }, 10000))
      << "the download page's first tab was not selected";
  bool listed = WaitFor([&] { return FirstDownloadRow(main) > 40; }, 10000);
  CaptureClient(main).SavePng(PicturePath(L"home_download_all"));
  EXPECT_TRUE(listed) << "全部 lists nothing; dark pixels " << FirstDownloadRow(main);
  ASSERT_FALSE(FileExists(installer)) << "the download ended before it could be watched";
  ClickAway(main, DownloadTab(1));
  int band = 0, grown = 0;
  EXPECT_TRUE(WaitFor([&] { return (band = BandPixels(CaptureClient(main), kListTop, 900)) > 0; }, 20000))
      << "no progress band under 正在下载";
  EXPECT_TRUE(WaitFor([&] { return (grown = BandPixels(CaptureClient(main), kListTop, 900)) > band; }, 20000))
      << "the progress band does not grow: " << band << " then " << grown;
  CaptureClient(main).SavePng(PicturePath(L"home_download_running"));
  ASSERT_TRUE(WaitFor([&] { return FileExists(installer) && !FileExists(installer + L".vdpart"); }, 90000))
      << "the installer did not arrive in " << ToUtf8(downloads);
  ClickAway(main, DownloadTab(2));
  listed = WaitFor([&] { return FirstDownloadRow(main) > 40; }, 10000);
  CaptureClient(main).SavePng(PicturePath(L"home_download_finished"));
  EXPECT_TRUE(listed) << "已完成 lists nothing; dark pixels " << FirstDownloadRow(main);
  ClickAway(main, MainTab(0));

  // Downloaded: "已下载" and "安装".
  ASSERT_TRUE(CardShows(main, kCard, kBadgeDone, kButtonOpen, 20000)) << "downloaded";
  EXPECT_TRUE(CardShows(main, 0, kBadgeNone, kButtonDownload, 1000)) << "the other cards keep their state";

  // Install with the same button: the companion library checks the installer and runs it.
  ClickClientPoint(main, centre.x, centre.y);
  ASSERT_TRUE(WaitFor([&] { return UninstallKeyExists(kUninstallKey); }, 60000))
      << "the package did not reach the uninstall registry:\n"
      << app.ProgramLog();
  SetCursorPos(0, 0);
  EXPECT_EQ(UninstallValue(kUninstallKey, L"DisplayName"), L"演示播放器");
  EXPECT_TRUE(CardShows(main, kCard, kBadgeInstalled, kButtonOpen, 30000)) << "installed";
  EXPECT_EQ(CountOccurrences(app.ProgramLog(), started), 1u) << "one download only";

  // Installed: the same button opens the program.
  ClickClientPoint(main, centre.x, centre.y);
  HWND program = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (program = FindWindowW(L"VandrelDemoWindow", nullptr)) != nullptr; }, 30000))
      << "the installed program did not open:\n"
      << app.ProgramLog();
  SetCursorPos(0, 0);
  if (program) {
    wchar_t title[64] = {};
    GetWindowTextW(program, title, 63);
    EXPECT_EQ(std::wstring(title).find(L"演示播放器"), 0u) << ToUtf8(title);
    PostMessageW(program, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([] { return FindWindowW(L"VandrelDemoWindow", nullptr) == nullptr; }, 10000));
  }
}
