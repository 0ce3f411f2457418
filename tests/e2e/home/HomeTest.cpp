// The home page in the real program with the reference site: every featured package shows the
// state the program answers, a card's button downloads its installer into the download folder,
// the badge follows, and the same button then installs it through the companion library, after
// which the uninstall registry holds it. The installed package is uninstalled again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/startup/AppRunner.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr const wchar_t* kUninstallRoot = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The package the test downloads and installs: 演示播放器, the first card of the second row.
constexpr int kSoftId = 1004;
constexpr const wchar_t* kInstaller = L"VandrelPlayer-1.0.0.exe";
constexpr const wchar_t* kUninstallKey = L"VandrelDemo.Player";

// Colours of the home page's cards (site/home/home.css).
constexpr DWORD kButtonDownload = 0x2D8CF0;  // "下载" and "升级"
constexpr DWORD kButtonOpen = 0xFFFFFF;      // "打开" and "安装"
constexpr DWORD kButtonOff = 0xF0F2F5;       // no action, or no program behind the page
constexpr DWORD kBadgeNone = 0xEEF1F5;       // "未安装", also "已暂停" and the no-program text
constexpr DWORD kBadgeDone = 0xE4F0FE;       // "已下载", also "下载中"
constexpr DWORD kBadgeInstalled = 0xE3F6EA;  // "已安装"

// Card i (0 to 5) of the three-by-two grid, in client coordinates of the main window: a point
// on its button's face beside the text, a point on its badge beside the text, and the button's
// centre.
POINT ButtonFace(int i) { return POINT{233 + 280 * (i % 3), 354 + 176 * (i / 3)}; }
POINT BadgeFace(int i) { return POINT{57 + 280 * (i % 3), 361 + 176 * (i / 3)}; }
POINT ButtonCentre(int i) { return POINT{259 + 280 * (i % 3), 361 + 176 * (i / 3)}; }
constexpr int kCard = 3;  // 1004's card

// The main page strip's tabs, the download page's own tabs (110 wide) and its grid's first row.
POINT MainTab(int i) { return POINT{10 + 80 * i + 40, 49}; }
POINT DownloadTab(int i) { return POINT{10 + 110 * i + 55, 108}; }
constexpr int kDownloadRowTop = 130;
constexpr int kDownloadRowHeight = 50;

// A click, then the pointer off the window, so that no hover colour covers what is checked.
void ClickAway(HWND main, POINT pt) {
  ClickClientPoint(main, pt.x, pt.y);
  Sleep(100);
  SetCursorPos(0, 0);
}

// Pixels of the first row's green progress band (ARGB 0x3200FF00 over white) above its texts.
int FirstDownloadBand(HWND main) {
  Capture c = CaptureClient(main);
  int n = 0;
  for (int x = 60; x < 900 && x < c.width; ++x)
    if (ColourNear(c.At(x, kDownloadRowTop + 3), 0xCDFFCD, 12)) ++n;
  return n;
}

// Dark pixels of the download grid's first row in its name column.
int FirstDownloadRow(HWND main) {
  return CountDarkPixels(CaptureClient(main), 66, kDownloadRowTop + 4, 420, kDownloadRowTop + kDownloadRowHeight - 4);
}

std::string Hex(DWORD colour) {
  char text[16];
  snprintf(text, sizeof(text), "%06lx", static_cast<unsigned long>(colour));
  return text;
}

// Waits until the card's badge and button show those colours; else says what they showed.
::testing::AssertionResult CardShows(HWND main, int card, DWORD badge, DWORD button, DWORD timeoutMs) {
  Capture seen;
  const POINT b = BadgeFace(card), f = ButtonFace(card);
  if (WaitFor(
          [&] {
            seen = CaptureClient(main);
            return seen.width > 0 && ColourNear(seen.At(b.x, b.y), badge, 6) &&
                   ColourNear(seen.At(f.x, f.y), button, 6);
          },
          timeoutMs))
    return ::testing::AssertionSuccess();
  if (seen.width == 0) return ::testing::AssertionFailure() << "no capture";
  return ::testing::AssertionFailure() << "badge " << Hex(seen.At(b.x, b.y)) << ", button " << Hex(seen.At(f.x, f.y));
}

bool UninstallKeyExists(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kUninstallRoot) + name).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::wstring UninstallValue(const wchar_t* name, const wchar_t* value) {
  wchar_t text[1024] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, (std::wstring(kUninstallRoot) + name).c_str(), value, RRF_RT_REG_SZ, nullptr,
                   text, &size) != ERROR_SUCCESS)
    return std::wstring();
  return text;
}

// Takes the package off again, whatever the test reached: its own quiet uninstaller, and the
// key itself should that not do it.
void Uninstall(const wchar_t* name) {
  if (!UninstallKeyExists(name)) return;
  const std::wstring location = UninstallValue(name, L"InstallLocation");
  std::wstring command = UninstallValue(name, L"QuietUninstallString");
  if (!command.empty()) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    // The uninstaller goes on from a copy of itself: the key is the sign that it is done.
    WaitFor([&] { return !UninstallKeyExists(name); }, 30000);
  }
  if (UninstallKeyExists(name)) RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kUninstallRoot) + name).c_str());
  // The demos' common folder, when this was the last of them in it.
  const size_t slash = location.find_last_of(L'\\');
  if (slash != std::wstring::npos) RemoveDirectoryW(location.substr(0, slash).c_str());
}

void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

class HomeTest : public ::testing::Test {
 protected:
  void TearDown() override { Uninstall(kUninstallKey); }

  SiteSettingsScope site{VANDREL_E2E_SITE_PORT};
};

}  // namespace

TEST_F(HomeTest, CardDownloadsThenInstallsAndTheBadgesFollow) {
  ASSERT_FALSE(UninstallKeyExists(kUninstallKey)) << "the demo package is installed already in this prefix";
  std::wstring folder = MakeAppCopy(L"home");
  // A download folder of this copy's own.
  const std::wstring downloads = folder + L"\\downloads\\";
  CreateDirectoryW(downloads.c_str(), nullptr);
  WriteText(folder + L"\\Setting.xml",
            "<?xml version='1.0' encoding='UTF-8'?>\n<!--Setting-->\n<Root>\n<DownLoadPath>" + ToUtf8(downloads) +
                "</DownLoadPath>\n</Root>\n");

  AppProcess app(folder);
  ASSERT_TRUE(app.Start());
  HWND main = app.WaitForMainWindow(kStartTimeout);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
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
  EXPECT_TRUE(WaitFor([&] { return (band = FirstDownloadBand(main)) > 0; }, 20000))
      << "no progress band under 正在下载";
  EXPECT_TRUE(WaitFor([&] { return (grown = FirstDownloadBand(main)) > band; }, 20000))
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
