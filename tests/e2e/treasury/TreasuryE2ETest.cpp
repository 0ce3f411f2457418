// The catalogue's main road with the real program, real mouse input and the reference site
// (its installers sent slowly): open "软件库", page to a demo package, press one-key setup,
// watch the progress band grow, see the package installed (the uninstall registry holds it)
// and its row reloaded to "打开", then open the installed program. The row is saved as a picture
// while it downloads and after. The test uninstalls what it installed.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "tests/e2e/startup/AppRunner.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VandrelDemo.Notepad";
constexpr const wchar_t* kDemoTitle = L"演示记事本 2.1.0";

// Places in the main window's client area, from the skin: the page strip's tabs, the catalogue
// page at (10, 90), its category tabs 100 x 36, the grid 40 px below them with rows of 50, the
// row's action button at "-103, 20, -13, 52" of the last cell, the page buttons in a row under it.
POINT MainTab(int i) { return POINT{10 + 80 * i + 40, 49}; }
POINT CategoryTab(int i) { return POINT{10 + 100 * i + 50, 108}; }
constexpr int kGridTop = 166;
constexpr int kRowHeight = 50;
int RowTop(int row) { return kGridTop + kRowHeight * row; }
RECT ActionButton(int row) { return RECT{783, RowTop(row) + 20, 873, RowTop(row) + 52}; }
POINT PageButton(int k) { return POINT{250 + 54 + 4 + 30 * (k - 1) + 13, 615}; }

std::wstring ReadRegistryText(const wchar_t* key, const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD bytes = sizeof(value) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) return L"";
  return value;
}
bool KeyExists(const wchar_t* key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Pixels of the row's green progress band (ARGB 0x3200FF00 over the white row) on one line
// above the row's texts.
int BandPixels(const Capture& c, int row) {
  int n = 0;
  const int y = RowTop(row) + 3;
  for (int x = 60; x < 880 && x < c.width; ++x)
    if (ColourNear(c.At(x, y), 0xCDFFCD, 12)) ++n;
  return n;
}
// Pixels of the one-key setup button's blue inside the action button.
int BluePixels(const Capture& c, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom && y < c.height; ++y)
    for (int x = r.left; x < r.right && x < c.width; ++x)
      if (ColourNear(c.At(x, y), 0x1E88E5, 40)) ++n;
  return n;
}

Capture RowPicture(const Capture& c, int row) {
  Capture part;
  part.width = 884;
  part.height = kRowHeight;
  for (int y = RowTop(row); y < RowTop(row) + kRowHeight; ++y)
    for (int x = 10; x < 10 + part.width; ++x) part.pixels.push_back(y < c.height && x < c.width ? c.At(x, y) : 0);
  return part;
}

size_t LogCount(const AppProcess& app, const char* part) { return CountOccurrences(app.ToolkitLog(), part); }

void Click(HWND main, POINT pt) {
  ClickClientPoint(main, pt.x, pt.y);
  Sleep(100);
  SetCursorPos(0, 0);  // off the window, so that no hover colour covers the rows
}

// Runs the demo's own silent uninstaller and waits for its uninstall key to go.
void Uninstall() {
  std::wstring command = ReadRegistryText(kUninstallKey, L"QuietUninstallString");
  if (!command.empty()) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      WaitForSingleObject(pi.hProcess, 30000);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    WaitFor([] { return !KeyExists(kUninstallKey); }, 30000);
  }
  if (KeyExists(kUninstallKey)) RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
}

class TreasuryE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(KeyExists(kUninstallKey)) << "the demo is installed already; the test would not know what it did";
  }
  void TearDown() override { Uninstall(); }
  SiteSettingsScope m_site{VANDREL_E2E_TREASURY_PORT};
};

}  // namespace

TEST_F(TreasuryE2ETest, OneKeySetupDownloadsInstallsAndOpens) {
  // Where the slow site's start found the demo package: category tab, page and row.
  int tab = -1, page = -1, row = -1;
  std::ifstream target(VANDREL_E2E_TREASURY_TARGET);
  target >> tab >> page >> row;
  ASSERT_GE(tab, 0) << "no target file from the site fixture";
  ASSERT_LT(row, 8) << "the package lies below the rows the grid shows without scrolling";

  std::wstring folder = MakeAppCopy(L"treasury");
  std::wstring downloads = folder + L"\\downloads";
  CreateDirectoryW(downloads.c_str(), nullptr);
  if (FILE* setting = _wfopen((folder + L"\\Setting.xml").c_str(), L"wb")) {
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?>\n<!--Setting-->\n<Root>\n  <DownLoadPath>" +
                      ToUtf8(downloads) + "</DownLoadPath>\n</Root>\n";
    fwrite(xml.data(), 1, xml.size(), setting);
    fclose(setting);
  }
  AppProcess app(folder);
  ASSERT_TRUE(app.Start());
  HWND main = app.WaitForMainWindow(kStartTimeout);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  ASSERT_TRUE(WaitFor([&] { return LogCount(app, "name=tabctrl.controls, msg=1, wParam=0") > 0; }, 30000))
      << "the catalogue strip was not filled";

  // The site's own feed, which names the padded installer, replaces the offline copy first.
  ASSERT_TRUE(WaitFor([&] { return CountOccurrences(app.ProgramLog(), "fresh feed:") > 0; }, 30000))
      << "the site's feed was not loaded";
  Click(main, MainTab(1));  // "软件库"
  if (tab != 0) {
    Click(main, CategoryTab(tab));
    std::string selected = "name=tabctrl.controls, msg=1, wParam=" + std::to_string(tab);
    ASSERT_TRUE(WaitFor([&] { return LogCount(app, selected.c_str()) > 0; }, 10000)) << "category tab not selected";
  }
  // Through another page and back to the package's.
  const int other = page == 1 ? 2 : 1;
  for (int k : {other, page}) {
    std::string pressed = "CDuiHandlerDuiTreasury::OnDuiMessage:uID=";
    std::string name = ", name=" + std::to_string(k) + ", msg=9";
    size_t before = LogCount(app, name.c_str());
    Click(main, PageButton(k));
    ASSERT_TRUE(WaitFor([&] { return LogCount(app, name.c_str()) > before; }, 10000)) << "page button " << k;
  }
  const RECT action = ActionButton(row);
  ASSERT_TRUE(WaitFor([&] { return BluePixels(CaptureClient(main), action) > 500; }, 10000))
      << "no one-key setup button in row " << row << ": " << BluePixels(CaptureClient(main), action);

  Click(main, POINT{(action.left + action.right) / 2, (action.top + action.bottom) / 2});
  ASSERT_TRUE(WaitFor([&] { return LogCount(app, "name=SetupSoft, msg=1") > 0; }, 10000)) << "no one-key setup";
  int firstBand = 0;
  const bool banded = WaitFor(
      [&] {
        firstBand = BandPixels(CaptureClient(main), row);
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
        laterBand = BandPixels(CaptureClient(main), row);
        return laterBand > firstBand + 20;
      },
      30000))
      << "the progress did not move: " << firstBand << " then " << laterBand;
  EXPECT_TRUE(FileExists(downloads + L"\\演示记事本.exe.vdpart") || FileExists(downloads + L"\\演示记事本.exe"));

  ASSERT_TRUE(WaitFor([] { return KeyExists(kUninstallKey); }, 120000)) << "the package was not installed";
  EXPECT_TRUE(FileExists(downloads + L"\\演示记事本.exe"));
  // The reload after the install: the first page again, where an installed package offers "打开".
  const RECT open = ActionButton(row);
  bool reloaded = WaitFor(
      [&] {
        Capture c = CaptureClient(main);
        return BluePixels(c, open) < 1000 && BluePixels(c, open) > 50 && BandPixels(c, row) == 0;
      },
      30000);
  Capture installed = CaptureClient(main);
  RowPicture(installed, row).SavePng(PicturePath(L"treasury_row_installed"));
  ASSERT_TRUE(reloaded) << "the row did not turn to 打开: blue " << BluePixels(installed, open);
  EXPECT_GT(CountOccurrences(app.ProgramLog(), "绘制图片"), 1u) << "no reload after the install";

  Click(main, POINT{(open.left + open.right) / 2, (open.top + open.bottom) / 2});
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
