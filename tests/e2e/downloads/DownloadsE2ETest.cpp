// The download list with the real program: after a one-key setup from the catalogue (the
// catalogue test's slow site sends the installer slowly), "下载管理" lists the package under
// "全部" and "正在下载" with its progress band, then under "已完成"; "打开目录" has the shell open
// the download folder. The test uninstalls the package that the setup installed.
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
constexpr const wchar_t* kFolderName = L"e2e-download-list";

// The download page's "打开目录" button at "-108,5,+90,+26" of the page.
constexpr POINT kOpenFolder{950 - 108 + 45, 90 + 5 + 13};

// Dark pixels of the download grid's first row in the name column, and in its last column (the
// running tab's "正在下载...." text).
int FirstRowName(HWND main) {
  return CountDarkPixels(CaptureClient(main), 66, kListTop + 4, 420, kListTop + kRowHeight - 4);
}
int FirstRowStatus(HWND main) {
  return CountDarkPixels(CaptureClient(main), 760, kListTop + 20, 860, kListTop + kRowHeight);
}

struct FolderSearch {
  const wchar_t* name;
  HWND found;
};

BOOL CALLBACK FindFolderWindowProc(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<FolderSearch*>(param);
  wchar_t title[MAX_PATH] = {}, cls[64] = {};
  GetWindowTextW(hwnd, title, MAX_PATH);
  GetClassNameW(hwnd, cls, 64);
  if (IsWindowVisible(hwnd) && wcscmp(cls, L"ExplorerWClass") == 0 && wcscmp(title, search->name) == 0) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The shell's folder window of that name (Wine's explorer titles it with the folder's own name),
// if one is shown.
HWND FindFolderWindow(const wchar_t* name) {
  FolderSearch search{name, nullptr};
  EnumWindows(&FindFolderWindowProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class DownloadsE2E : public DemoInstallTest {
 protected:
  DownloadsE2E() : DemoInstallTest(kDemoKey, VANDREL_E2E_SLOW_SITE_PORT) {}
  void TearDown() override {
    if (HWND folder = FindFolderWindow(kFolderName)) PostMessageW(folder, WM_CLOSE, 0, 0);
    DemoInstallTest::TearDown();
  }
};

}  // namespace

TEST_F(DownloadsE2E, OneKeySetupIsListedRunningThenFinishedAndItsFolderOpens) {
  CatalogueTarget target;
  ASSERT_TRUE(ReadCatalogueTarget(VANDREL_E2E_SLOW_SITE_TARGET, &target));

  std::wstring folder = MakeAppCopy(L"downloads");
  const std::wstring downloads = SetDownloadFolder(folder, kFolderName);
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));

  // One-key setup of the demo package in the catalogue.
  ASSERT_TRUE(OpenCatalogueTarget(app, main, target));
  const RECT action = ActionButton(target.row);
  ClickAway(main, POINT{(action.left + action.right) / 2, (action.top + action.bottom) / 2});
  ASSERT_TRUE(WaitFor([&] { return ToolkitLogCount(app, "name=SetupSoft, msg=1") > 0; }, 10000)) << "no one-key setup";

  // "下载管理": the page sees its first tab selected, "全部", which lists the download.
  ClickAway(main, MainTab(4));
  ASSERT_TRUE(WaitFor([&] { return ToolkitLogCount(app, "name=tabctrl.download, msg=1, wParam=0") > 0; }, 10000))
      << "the download page's first tab was not selected";
  bool listed = WaitFor([&] { return FirstRowName(main) > 40; }, 10000);
  CaptureClient(main).SavePng(PicturePath(L"downloads_all"));
  ASSERT_TRUE(listed) << "全部 lists no download; dark pixels " << FirstRowName(main);

  // Seen running: moved into the running list (its warning line), shown under "正在下载" with
  // its status text and a progress band that grows.
  ASSERT_TRUE(WaitFor([&] { return CountOccurrences(app.ProgramLog(), "插入正在下载列表") > 0; }, 30000))
      << "the download was never seen running";
  ASSERT_FALSE(FileExists(downloads + L"\\演示记事本.exe")) << "the download ended before it could be watched";
  ClickAway(main, DownloadTab(1));
  ASSERT_TRUE(WaitFor([&] { return ToolkitLogCount(app, "name=tabctrl.download, msg=1, wParam=1") > 1; }, 10000))
      << "正在下载 was not selected";
  listed = WaitFor([&] { return FirstRowName(main) > 40 && FirstRowStatus(main) > 20; }, 10000);
  bool banded = WaitFor([&] { return BandPixels(CaptureClient(main), kListTop, 900) > 0; }, 30000);
  CaptureClient(main).SavePng(PicturePath(L"downloads_running"));
  EXPECT_TRUE(listed) << "正在下载 lists no running download; name " << FirstRowName(main) << ", status "
                      << FirstRowStatus(main);
  EXPECT_TRUE(banded) << "no progress band under 正在下载";

  // Finished: the installer lies complete in the download folder, and "已完成" lists it.
  ASSERT_TRUE(WaitFor([&] { return FileExists(downloads + L"\\演示记事本.exe"); }, 120000))
      << "the installer was not downloaded";
  ClickAway(main, DownloadTab(2));
  listed = WaitFor([&] { return FirstRowName(main) > 40; }, 10000);
  CaptureClient(main).SavePng(PicturePath(L"downloads_finished"));
  EXPECT_TRUE(listed) << "已完成 lists no download; dark pixels " << FirstRowName(main);
  ClickAway(main, DownloadTab(1));
  EXPECT_TRUE(WaitFor([&] { return FirstRowName(main) < 5; }, 10000))
      << "the finished download is still under 正在下载; dark pixels " << FirstRowName(main);

  // "打开目录": the shell opens the download folder in a window of its own.
  ClickAway(main, kOpenFolder);
  HWND shown = nullptr;
  EXPECT_TRUE(WaitFor(
      [&] {
        shown = FindFolderWindow(kFolderName);
        return shown != nullptr;
      },
      20000))
      << "no shell window for the download folder";

  // The install that the setup started ends before the program closes.
  WaitFor([] { return UninstallKeyExists(kDemoKey); }, 60000);
  RECT rc{};
  GetClientRect(main, &rc);
  ClickClientPoint(main, rc.right - 21, 13);  // the caption's close button
  EXPECT_TRUE(app.WaitForExit(30000));
}
