// A search with the real program, real input and the reference site: part of a demo package's
// Chinese name typed into the caption's search box and Enter pressed lists the package on the
// search page; its one-key setup downloads and installs it (the uninstall registry holds it) and
// the row turns to its "Setup" button. The test uninstalls what it installed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/startup/AppRunner.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr DWORD kStepTimeout = 15000;
constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VandrelDemo.Player";

bool KeyExists(const wchar_t* key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

std::wstring ReadRegistryText(const wchar_t* key, const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD bytes = sizeof(value) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) return L"";
  return value;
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

void TypeText(const std::wstring& text) {
  for (wchar_t ch : text) {
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wScan = keys[1].ki.wScan = ch;
    keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
    keys[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
  }
}

void PressEnter() {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

std::wstring WindowText(HWND hwnd) {
  wchar_t text[256] = {};
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

HWND EditWindowOf(HWND main) {
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (_wcsicmp(name, L"Edit") == 0) return child;
  }
  return nullptr;
}

// The row buttons of the results: boxes of a button colour in the grid's last column, found from
// the top (one-key setup is blue, "安装" of a downloaded installer green). Each is about 90 x 32.
constexpr DWORD kSetupBlue = 0x1E88E5;
constexpr DWORD kInstallGreen = 0x43A047;
std::vector<RECT> RowButtons(const Capture& c, DWORD rgb) {
  std::vector<RECT> found;
  const int left = c.width - 200, right = c.width - 10;
  for (int y = 120; y < c.height - 50; ++y) {
    int first = -1, last = -1, n = 0;
    for (int x = left; x < right && x < c.width; ++x)
      if (ColourNear(c.At(x, y), rgb, 40)) {
        if (first < 0) first = x;
        last = x;
        ++n;
      }
    if (n < 30) continue;
    if (!found.empty() && y <= found.back().bottom + 2) {
      found.back().bottom = y;
      continue;
    }
    found.push_back(RECT{first, y, last, y});
  }
  std::vector<RECT> buttons;
  for (const RECT& r : found)
    if (r.bottom - r.top >= 12) buttons.push_back(r);
  return buttons;
}

size_t LogCount(const AppProcess& app, const char* part) { return CountOccurrences(app.ToolkitLog(), part); }

class SearchE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(KeyExists(kUninstallKey)) << "the demo is installed already; the test would not know what it did";
  }
  void TearDown() override { Uninstall(); }
  SiteSettingsScope m_site{VANDREL_E2E_SITE_PORT};
};

}  // namespace

TEST_F(SearchE2ETest, AChineseKeywordListsTheDemoAndItsOneKeySetupInstallsIt) {
  std::wstring folder = MakeAppCopy(L"search");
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
  ASSERT_TRUE(WaitFor([&] { return CountOccurrences(app.ProgramLog(), "fresh feed:") > 0; }, 30000))
      << "the site's feed was not loaded";
  ASSERT_TRUE(WaitForSettledCapture(main, kStepTimeout));

  // The search box of the skin: 226 x 28 at 250 from the right, 44 from the top.
  RECT client{};
  GetClientRect(main, &client);
  const int left = client.right - 250, top = 44;
  ClickClientPoint(main, left + 60, top + 14);
  HWND edit = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        edit = EditWindowOf(main);
        return edit && IsWindowVisible(edit) && GetForegroundWindow() == main;
      },
      kStepTimeout))
      << "no edit window over the search box";
  TypeText(L"播放器");
  ASSERT_TRUE(WaitFor([&] { return WindowText(edit) == L"播放器"; }, kStepTimeout))
      << "the edit window holds \"" << ToUtf8(WindowText(edit)) << "\"";
  PressEnter();
  ASSERT_TRUE(WaitFor(
      [&] {
        return LogCount(app, "CDuiHandlerMain::OnDuiMessage:uID=") > 0 && LogCount(app, "name=edit-search, msg=1") > 0;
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
        return LogCount(app, "CDuiHandlerSearch::OnDuiMessage") > 0 && LogCount(app, "name=SetupSoft, msg=1") > 0;
      },
      kStepTimeout))
      << "the row's one-key setup did not reach the search page";
  ASSERT_TRUE(WaitFor([] { return KeyExists(kUninstallKey); }, 120000)) << "the package was not installed";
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
