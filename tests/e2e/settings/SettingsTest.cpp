// The settings and suggestion dialogs with the real program: the folder shown, another folder
// chosen in the system's folder browser and saved, and a suggestion typed and sent to the
// reference site. Mouse and keyboard input go through the system's queue; the folder browser's
// tree is walked with its window messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/startup/AppRunner.h"
#include "tests/e2e/startup/Helpers.h"
#include "tests/e2e/startup/Places.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr DWORD kStepTimeout = 15000;

constexpr const wchar_t* kDemoKey = L"VandrelDemo.Notepad";  // its uninstall key
constexpr const wchar_t* kDemoInstaller = L"演示记事本.exe";

}  // namespace

// With the catalogue's slow reference site: its demo package's installer takes seconds, so the
// program is ended while it downloads, before anything is installed.
TEST(SettingsTest, ChosenFolderIsShownSavedAndTakenByTheNextOneKeySetup) {
  ASSERT_FALSE(UninstallKeyExists(kDemoKey)) << "the demo is installed already: its row would not offer setup";
  int tab = -1, page = -1, row = -1;
  std::ifstream where(VANDREL_E2E_TREASURY_TARGET);
  where >> tab >> page >> row;
  ASSERT_GE(tab, 0) << "no target file from the catalogue's site fixture";
  SiteSettingsScope site(VANDREL_E2E_TREASURY_PORT);
  std::wstring folder = MakeAppCopy(L"settings");
  const std::wstring target = folder + L"\\下载目录 选择";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  const std::wstring settingFile = folder + L"\\Setting.xml";
  ASSERT_TRUE(WaitFor([&] { return FileExists(settingFile); }, kStepTimeout)) << "start-up stores a folder";
  const std::string startFolder = [&] {
    std::string xml = ReadFileUtf8(settingFile);
    size_t from = xml.find("<DownLoadPath>"), to = xml.find("</DownLoadPath>");
    return from == std::string::npos || to == std::string::npos ? std::string() : xml.substr(from + 14, to - from - 14);
  }();
  ASSERT_FALSE(startFolder.empty()) << ReadFileUtf8(settingFile);

  // "设置" shows the stored folder in its edit box.
  HWND dialog = OpenFromMenu(app, main, 0, L"设置", kStepTimeout);
  ASSERT_NE(dialog, nullptr) << "the settings dialog did not open";
  HWND edit = ClickIntoEdit(dialog, 120, 96, kStepTimeout);
  ASSERT_NE(edit, nullptr) << "no edit window over \"edit.path\"";
  EXPECT_EQ(ToUtf8(WindowText(edit)), startFolder);

  // "更改目录" opens the folder browser over the dialog; the walk selects the new folder.
  std::vector<HWND> before = app.VisibleWindows();
  ClickClientPoint(dialog, 69, 158);
  FolderBrowser browser = FindFolderBrowser(app, before, kStepTimeout);
  ASSERT_NE(browser.window, nullptr) << "the folder browser did not open";
  ASSERT_NE(browser.tree, nullptr);
  EXPECT_FALSE(IsWindowEnabled(dialog)) << "the browser is modal over the dialog";
  HTREEITEM root = browser.Next(nullptr, TVGN_ROOT);
  ASSERT_TRUE(browser.SelectPath(root, target, 0)) << "last status: " << ToUtf8(browser.Status());
  HWND ok = GetDlgItem(browser.window, IDOK);
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(ok) != FALSE; }, kStepTimeout)) << "OK stays disabled";
  ClickChild(browser.window, ok);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(browser.window); }, kStepTimeout)) << "the browser did not close";

  // The dialog shows the pick and its drive's free space; Setting.xml still holds the old folder
  // until "确定".
  WaitForSettledCapture(dialog, kStepTimeout);
  CaptureClient(dialog).SavePng(PicturePath(L"dialog_setting_chosen"));
  edit = ClickIntoEdit(dialog, 120, 96, kStepTimeout);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(WaitFor([&] { return WindowText(edit) == target; }, kStepTimeout)) << ToUtf8(WindowText(edit));
  EXPECT_NE(ReadFileUtf8(settingFile).find(startFolder), std::string::npos);
  ClickClientPoint(dialog, 324, 221);  // "确定"
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kStepTimeout))
      << "the dialog did not close";
  EXPECT_TRUE(
      WaitFor([&] { return ReadFileUtf8(settingFile).find(ToUtf8(target)) != std::string::npos; }, kStepTimeout))
      << ReadFileUtf8(settingFile);

  // Opened again, the dialog shows the saved folder.
  dialog = OpenFromMenu(app, main, 0, L"设置", kStepTimeout);
  ASSERT_NE(dialog, nullptr);
  edit = ClickIntoEdit(dialog, 120, 96, kStepTimeout);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(WindowText(edit), target);
  ClickClientPoint(dialog, 404, 221);  // "取消"
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kStepTimeout));

  // The next one-key setup downloads into the chosen folder.
  ASSERT_TRUE(WaitFor([&] { return ToolkitLogCount(app, "name=tabctrl.controls, msg=1, wParam=0") > 0; }, 30000))
      << "the catalogue strip was not filled";
  ASSERT_TRUE(WaitForFreshFeed(app, 30000));
  ClickClientPoint(main, MainTab(1).x, MainTab(1).y);  // "软件库"
  if (tab != 0) {
    ClickClientPoint(main, CategoryTab(tab).x, CategoryTab(tab).y);
    std::string selected = "name=tabctrl.controls, msg=1, wParam=" + std::to_string(tab);
    ASSERT_TRUE(WaitFor([&] { return ToolkitLogCount(app, selected.c_str()) > 0; }, kStepTimeout))
        << "category tab " << tab << " not selected";
  }
  if (page != 1) {
    std::string pressed = ", name=" + std::to_string(page) + ", msg=9";
    size_t before = ToolkitLogCount(app, pressed.c_str());
    ClickClientPoint(main, PageButton(page).x, PageButton(page).y);
    ASSERT_TRUE(WaitFor([&] { return ToolkitLogCount(app, pressed.c_str()) > before; }, kStepTimeout))
        << "page button " << page;
  }
  const RECT action = ActionButton(row);
  SetCursorPos(0, 0);  // no hover colour over the row
  ASSERT_TRUE(WaitFor([&] { return BluePixels(CaptureClient(main), action) > 500; }, kStepTimeout))
      << "no one-key setup button in row " << row;
  ClickClientPoint(main, (action.left + action.right) / 2, (action.top + action.bottom) / 2);
  ASSERT_TRUE(WaitFor([&] { return ToolkitLogCount(app, "name=SetupSoft, msg=1") > 0; }, kStepTimeout))
      << "no one-key setup";
  const std::wstring installer = target + L"\\" + kDemoInstaller;
  EXPECT_TRUE(WaitFor([&] { return FileExists(installer + L".vdpart") || FileExists(installer); }, 30000))
      << "nothing is downloaded into " << ToUtf8(target) << "; it holds:" << ToUtf8(FolderListing(target));
  // Ended while the slow download runs: nothing gets installed.
  app.Kill();
  EXPECT_TRUE(app.WaitForExit(kStepTimeout));
  EXPECT_FALSE(UninstallKeyExists(kDemoKey)) << "the demo was installed before the program ended";
}

TEST(SettingsTest, TypedSuggestionArrivesAtTheSite) {
  SiteSettingsScope site(VANDREL_E2E_SITE_PORT);
  std::wstring folder = MakeAppCopy(L"suggest");
  AppProcess app(folder);
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));

  HWND dialog = OpenFromMenu(app, main, 1, L"意见反馈", kStepTimeout);
  ASSERT_NE(dialog, nullptr) << "the suggestion dialog did not open";
  const std::wstring suggestion = L"希望增加按大小排序 " + std::to_wstring(GetTickCount());
  const std::wstring contact = L"QQ" + std::to_wstring(GetCurrentProcessId()) + L"x" + std::to_wstring(GetTickCount());
  HWND edit = ClickIntoEdit(dialog, 240, 150, kStepTimeout);
  ASSERT_NE(edit, nullptr) << "no edit window over \"edit.suggest\"";
  ASSERT_TRUE(TypeInto(edit, suggestion, kStepTimeout));
  edit = ClickIntoEdit(dialog, 290, 246, kStepTimeout);
  ASSERT_NE(edit, nullptr) << "no edit window over \"edit.qq\"";
  ASSERT_TRUE(TypeInto(edit, contact, kStepTimeout));
  CaptureClient(dialog).SavePng(PicturePath(L"dialog_suggest_typed"));
  ClickClientPoint(dialog, 324, 327);  // "提交"

  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kStepTimeout))
      << "the dialog did not close after sending";
  std::string line;
  EXPECT_TRUE(WaitFor([&] { return !(line = SuggestionLine(VANDREL_E2E_SUGGESTIONS, contact)).empty(); }, kStepTimeout))
      << "the site has no suggestion from " << ToUtf8(contact);
  EXPECT_NE(line.find("\"suggestion\": \"" + ToUtf8(suggestion) + "\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"version\": \"1.0.0.1\""), std::string::npos) << line;
  EXPECT_TRUE(app.IsRunning());
  // The main window asked its handler for the stored skin background when it was made.
  const std::string toolkitLog = app.ToolkitLog();
  EXPECT_GT(CountOccurrences(toolkitLog, "CDuiHandlerMain::OnDuiMessage:uID=905, name=skin.wnd, msg=1"), 0u);
  EXPECT_GT(CountOccurrences(toolkitLog, "CDuiHandlerMain::OnDuiMessage:uID=905, name=skin.wnd, msg=2"), 0u);
}
