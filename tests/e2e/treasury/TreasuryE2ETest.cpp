// The catalogue's main road with the real program, real mouse input and the reference site
// (its installers sent slowly): open "软件库", page to a demo package, press one-key setup,
// watch the progress band grow, see the package installed (the uninstall registry holds it)
// and its row reloaded to "打开", then open the installed program. The row is saved as a picture
// while it downloads and after. The test uninstalls what it installed.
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
constexpr const wchar_t* kDemoTitle = L"演示记事本 2.1.0";

Capture RowPicture(const Capture& c, int row) {
  Capture part;
  part.width = 884;
  part.height = kRowHeight;
  for (int y = RowTop(row); y < RowTop(row) + kRowHeight; ++y)
    for (int x = 10; x < 10 + part.width; ++x) part.pixels.push_back(y < c.height && x < c.width ? c.At(x, y) : 0);
  return part;
}

class TreasuryE2ETest : public DemoInstallTest {
 protected:
  TreasuryE2ETest() : DemoInstallTest(kDemoKey, VANDREL_E2E_TREASURY_PORT) {}
};

}  // namespace

TEST_F(TreasuryE2ETest, OneKeySetupDownloadsInstallsAndOpens) {
  CatalogueTarget target;
  ASSERT_TRUE(ReadCatalogueTarget(VANDREL_E2E_TREASURY_TARGET, &target));
  const int row = target.row;

  std::wstring folder = MakeAppCopy(L"treasury");
  const std::wstring downloads = SetDownloadFolder(folder, L"downloads");
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  ASSERT_TRUE(OpenCatalogueTarget(app, main, target));
  const RECT action = ActionButton(row);
  ASSERT_TRUE(WaitFor([&] { return BluePixels(CaptureClient(main), action) > 500; }, 10000))
      << "no one-key setup button in row " << row << ": " << BluePixels(CaptureClient(main), action);

  ClickAway(main, POINT{(action.left + action.right) / 2, (action.top + action.bottom) / 2});
  ASSERT_TRUE(WaitFor([&] { return ToolkitLogCount(app, "name=SetupSoft, msg=1") > 0; }, 10000)) << "no one-key setup";
  int firstBand = 0;
  const bool banded = WaitFor(
      [&] {
        firstBand = BandPixels(CaptureClient(main), RowTop(row));
        return firstBand > 0;
      },
      30000);
  Capture downloading = CaptureClient(main);
  if (!banded) downloading.SavePng(PicturePath(L"treasury_window_no_band"));
  ASSERT_TRUE(banded) << "no progress band in row " << row;
  RowPicture(downloading, row).SavePng(PicturePath(L"treasury_row_downloading"));
  int laterBand = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        laterBand = BandPixels(CaptureClient(main), RowTop(row));
        return laterBand > firstBand + 20;
      },
      30000))
      << "the progress did not move: " << firstBand << " then " << laterBand;
  EXPECT_TRUE(FileExists(downloads + L"\\演示记事本.exe.vdpart") || FileExists(downloads + L"\\演示记事本.exe"));

  ASSERT_TRUE(WaitFor([] { return UninstallKeyExists(kDemoKey); }, 120000)) << "the package was not installed";
  EXPECT_TRUE(FileExists(downloads + L"\\演示记事本.exe"));
  // The reload after the install: the first page again, where an installed package offers "打开".
  const RECT open = ActionButton(row);
  bool reloaded = WaitFor(
      [&] {
        Capture c = CaptureClient(main);
        return BluePixels(c, open) < 1000 && BluePixels(c, open) > 50 && BandPixels(c, RowTop(row)) == 0;
      },
      30000);
  Capture installed = CaptureClient(main);
  RowPicture(installed, row).SavePng(PicturePath(L"treasury_row_installed"));
  ASSERT_TRUE(reloaded) << "the row did not turn to 打开: blue " << BluePixels(installed, open);
  EXPECT_GT(CountOccurrences(app.ProgramLog(), "绘制图片"), 1u) << "no reload after the install";

  ClickAway(main, POINT{(open.left + open.right) / 2, (open.top + open.bottom) / 2});
  HWND demo = nullptr;
  EXPECT_TRUE(WaitFor(
      [&] {
        demo = FindWindowW(nullptr, kDemoTitle);
        return demo != nullptr;
      },
      30000))
      << "the installed program did not start";
  if (demo) {
    DWORD pid = 0;
    GetWindowThreadProcessId(demo, &pid);
    PostMessageW(demo, WM_CLOSE, 0, 0);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process) {
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
  }

  RECT rc{};
  GetClientRect(main, &rc);
  ClickClientPoint(main, rc.right - 21, 13);  // the caption's close button
  EXPECT_TRUE(app.WaitForExit(30000));
}
