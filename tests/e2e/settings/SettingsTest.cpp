// The settings and suggestion dialogs with the real program: the folder shown, another folder
// chosen in the system's folder browser and saved, and a suggestion typed and sent to the
// reference site. Mouse and keyboard input go through the system's queue; the folder browser's
// tree is walked with its window messages.
#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/startup/AppRunner.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr DWORD kStepTimeout = 15000;

constexpr const wchar_t* kDemoUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VandrelDemo.Notepad";
constexpr const wchar_t* kDemoInstaller = L"演示记事本.exe";

bool KeyExists(const wchar_t* key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Places of the catalogue page in the main window's client area, as the catalogue's own
// end-to-end test takes them from the skin: the page strip's tabs, the category tabs, the page
// buttons and a row's action button.
POINT MainTab(int i) { return POINT{10 + 80 * i + 40, 49}; }
POINT CategoryTab(int i) { return POINT{10 + 100 * i + 50, 108}; }
POINT PageButton(int k) { return POINT{250 + 54 + 4 + 30 * (k - 1) + 13, 615}; }
RECT ActionButton(int row) { return RECT{783, 166 + 50 * row + 20, 873, 166 + 50 * row + 52}; }
int BluePixels(const Capture& c, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom && y < c.height; ++y)
    for (int x = r.left; x < r.right && x < c.width; ++x)
      if (ColourNear(c.At(x, y), 0x1E88E5, 40)) ++n;
  return n;
}
// The names in a folder, each after a space.
std::wstring FolderListing(const std::wstring& folder) {
  std::wstring names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L"..")) names += std::wstring(L" ") + data.cFileName;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

size_t ToolkitLogCount(const AppProcess& app, const char* part) { return CountOccurrences(app.ToolkitLog(), part); }

std::wstring WindowText(HWND hwnd) {
  wchar_t text[1024] = {};
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// The visible window of the process that was not there before, and satisfies accept.
HWND WaitForNewWindow(AppProcess& app, const std::vector<HWND>& before, const std::function<bool(HWND)>& accept,
                      DWORD timeoutMs) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND w : app.VisibleWindows())
          if (std::find(before.begin(), before.end(), w) == before.end() && accept(w)) found = w;
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

// Opens the main menu from the caption's menu button and clicks its item in row (30 px each).
// The menu is the new dialog-class window placed under the button (its bottom-left corner): a
// tooltip, or a window not yet placed, is not taken for it.
HWND OpenFromMenu(AppProcess& app, HWND main, int row, const wchar_t* dialogTitle) {
  std::vector<HWND> before = app.VisibleWindows();
  RECT rc{};
  GetClientRect(main, &rc);
  ClickClientPoint(main, rc.right - 81, 13);
  POINT under{rc.right - 96, 26};
  ClientToScreen(main, &under);
  HWND menu = WaitForNewWindow(
      app, before,
      [&](HWND w) {
        RECT wr{};
        GetWindowRect(w, &wr);
        return ClassName(w) == L"#32770" && wr.left == under.x && wr.top == under.y;
      },
      kStepTimeout);
  if (!menu) {
    ADD_FAILURE() << "no menu opened under the menu button";
    return nullptr;
  }
  ClickClientPoint(menu, 40, row * 30 + 15);
  HWND dialog = WaitForNewWindow(
      app, before, [&](HWND w) { return WindowText(w) == dialogTitle; }, kStepTimeout);
  if (dialog && !WaitForSettledCapture(dialog, kStepTimeout)) ADD_FAILURE() << "the dialog's picture did not settle";
  return dialog;
}

// Types the text through the keyboard queue as Unicode characters.
void TypeText(const std::wstring& text) {
  for (wchar_t ch : text) {
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wScan = keys[1].ki.wScan = ch;
    keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
    keys[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    Sleep(15);
  }
}

// The native edit window that a skinned edit box shows while it has the focus, over the dialog's
// client point: the one a click there opened, not the one of the edit box before it, which may
// still be closing.
HWND EditWindowAt(HWND dialog, int x, int y) {
  POINT pt{x, y};
  ClientToScreen(dialog, &pt);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rc{};
    if (_wcsicmp(ClassName(child).c_str(), L"Edit") == 0 && IsWindowVisible(child) && GetWindowRect(child, &rc) &&
        PtInRect(&rc, pt))
      return child;
  }
  return nullptr;
}

// Clicks into the edit box at the client point and waits for its native window.
HWND ClickIntoEdit(HWND dialog, int x, int y) {
  ClickClientPoint(dialog, x, y);
  HWND edit = nullptr;
  WaitFor(
      [&] {
        edit = EditWindowAt(dialog, x, y);
        return edit != nullptr;
      },
      kStepTimeout);
  return edit;
}

// The folder browser: its tree, and the status line where the dialog's callback shows the
// selected folder's path.
struct FolderBrowser {
  HWND window = nullptr;
  HWND tree = nullptr;
  std::vector<HWND> statics;

  std::wstring Status() const {
    for (HWND s : statics) {
      std::wstring text = WindowText(s);
      if (text != L"选择下载目录") return text;
    }
    return L"";
  }
  std::wstring Select(HTREEITEM item) const {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    return Status();
  }
  HTREEITEM Next(HTREEITEM item, UINT relation) const {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  }
  // Walks down from item towards target: into items whose path leads to it and into items
  // without a path (the computer, the desktop's own entries). True once target is selected.
  bool SelectPath(HTREEITEM item, const std::wstring& target, int depth) const {
    if (depth > 12) return false;
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    for (HTREEITEM child = Next(item, TVGN_CHILD); child; child = Next(child, TVGN_NEXT)) {
      std::wstring path = Select(child);
      if (_wcsicmp(path.c_str(), target.c_str()) == 0) return true;
      std::wstring prefix = path;
      if (!prefix.empty() && prefix.back() != L'\\') prefix += L'\\';
      bool leads = !path.empty() && _wcsnicmp(target.c_str(), prefix.c_str(), prefix.size()) == 0;
      if ((path.empty() || leads) && SelectPath(child, target, depth + 1)) return true;
    }
    return false;
  }
};

FolderBrowser FindFolderBrowser(AppProcess& app, const std::vector<HWND>& before) {
  FolderBrowser browser;
  browser.window = WaitForNewWindow(
      app, before, [](HWND w) { return FindWindowExW(w, nullptr, WC_TREEVIEWW, nullptr) != nullptr; }, kStepTimeout);
  if (!browser.window) return browser;
  browser.tree = FindWindowExW(browser.window, nullptr, WC_TREEVIEWW, nullptr);
  for (HWND child = GetWindow(browser.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (_wcsicmp(ClassName(child).c_str(), L"Static") == 0) browser.statics.push_back(child);
  return browser;
}

// Clicks the centre of a child window with the mouse.
void ClickChild(HWND parent, HWND child) {
  RECT rc{};
  GetWindowRect(child, &rc);
  POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ScreenToClient(parent, &centre);
  ClickClientPoint(parent, centre.x, centre.y);
}

}  // namespace

// With the catalogue's slow reference site: its demo package's installer takes seconds, so the
// program is ended while it downloads, before anything is installed.
TEST(SettingsTest, ChosenFolderIsShownSavedAndTakenByTheNextOneKeySetup) {
  ASSERT_FALSE(KeyExists(kDemoUninstallKey)) << "the demo is installed already: its row would not offer setup";
  int tab = -1, page = -1, row = -1;
  std::ifstream where(VANDREL_E2E_TREASURY_TARGET);
  where >> tab >> page >> row;
  ASSERT_GE(tab, 0) << "no target file from the catalogue's site fixture";
  SiteSettingsScope site(VANDREL_E2E_TREASURY_PORT);
  std::wstring folder = MakeAppCopy(L"settings");
  const std::wstring target = folder + L"\\下载目录 选择";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  AppProcess app(folder);
  ASSERT_TRUE(app.Start());
  HWND main = app.WaitForMainWindow(kStartTimeout);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  const std::wstring settingFile = folder + L"\\Setting.xml";
  ASSERT_TRUE(WaitFor([&] { return FileExists(settingFile); }, kStepTimeout)) << "start-up stores a folder";
  const std::string startFolder = [&] {
    std::string xml = ReadFileUtf8(settingFile);
    size_t from = xml.find("<DownLoadPath>"), to = xml.find("</DownLoadPath>");
    return from == std::string::npos || to == std::string::npos ? std::string() : xml.substr(from + 14, to - from - 14);
  }();
  ASSERT_FALSE(startFolder.empty()) << ReadFileUtf8(settingFile);

  // "设置" shows the stored folder in its edit box.
  HWND dialog = OpenFromMenu(app, main, 0, L"设置");
  ASSERT_NE(dialog, nullptr) << "the settings dialog did not open";
  HWND edit = ClickIntoEdit(dialog, 120, 96);
  ASSERT_NE(edit, nullptr) << "no edit window over \"edit.path\"";
  EXPECT_EQ(ToUtf8(WindowText(edit)), startFolder);

  // "更改目录" opens the folder browser over the dialog; the walk selects the new folder.
  std::vector<HWND> before = app.VisibleWindows();
  ClickClientPoint(dialog, 69, 158);
  FolderBrowser browser = FindFolderBrowser(app, before);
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
  edit = ClickIntoEdit(dialog, 120, 96);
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
  dialog = OpenFromMenu(app, main, 0, L"设置");
  ASSERT_NE(dialog, nullptr);
  edit = ClickIntoEdit(dialog, 120, 96);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(WindowText(edit), target);
  ClickClientPoint(dialog, 404, 221);  // "取消"
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kStepTimeout));

  // The next one-key setup downloads into the chosen folder.
  ASSERT_TRUE(WaitFor([&] { return ToolkitLogCount(app, "name=tabctrl.controls, msg=1, wParam=0") > 0; }, 30000))
      << "the catalogue strip was not filled";
  ASSERT_TRUE(WaitFor([&] { return CountOccurrences(app.ProgramLog(), "fresh feed:") > 0; }, 30000))
      << "the site's feed was not loaded";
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
  EXPECT_FALSE(KeyExists(kDemoUninstallKey)) << "the demo was installed before the program ended";
}

TEST(SettingsTest, TypedSuggestionArrivesAtTheSite) {
  SiteSettingsScope site(VANDREL_E2E_SITE_PORT);
  std::wstring folder = MakeAppCopy(L"suggest");
  AppProcess app(folder);
  ASSERT_TRUE(app.Start());
  HWND main = app.WaitForMainWindow(kStartTimeout);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);

  HWND dialog = OpenFromMenu(app, main, 1, L"意见反馈");
  ASSERT_NE(dialog, nullptr) << "the suggestion dialog did not open";
  const std::wstring suggestion = L"希望增加按大小排序 " + std::to_wstring(GetTickCount());
  const std::wstring contact = L"QQ" + std::to_wstring(GetCurrentProcessId()) + L"x" + std::to_wstring(GetTickCount());
  HWND edit = ClickIntoEdit(dialog, 240, 150);
  ASSERT_NE(edit, nullptr) << "no edit window over \"edit.suggest\"";
  TypeText(suggestion);
  ASSERT_TRUE(WaitFor([&] { return WindowText(edit) == suggestion; }, kStepTimeout)) << ToUtf8(WindowText(edit));
  edit = ClickIntoEdit(dialog, 290, 246);
  ASSERT_NE(edit, nullptr) << "no edit window over \"edit.qq\"";
  TypeText(contact);
  ASSERT_TRUE(WaitFor([&] { return WindowText(edit) == contact; }, kStepTimeout)) << ToUtf8(WindowText(edit));
  CaptureClient(dialog).SavePng(PicturePath(L"dialog_suggest_typed"));
  ClickClientPoint(dialog, 324, 327);  // "提交"

  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kStepTimeout))
      << "the dialog did not close after sending";
  std::string line;
  EXPECT_TRUE(WaitFor(
      [&] {
        std::string file = ReadFileUtf8(VANDREL_E2E_SUGGESTIONS);
        size_t at = file.find("\"contact\": \"" + ToUtf8(contact) + "\"");
        if (at == std::string::npos) return false;
        size_t start = file.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        line = file.substr(start, file.find('\n', at) - start);
        return true;
      },
      kStepTimeout))
      << "the site has no suggestion from " << ToUtf8(contact);
  EXPECT_NE(line.find("\"suggestion\": \"" + ToUtf8(suggestion) + "\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"version\": \"1.0.0.1\""), std::string::npos) << line;
  EXPECT_TRUE(app.IsRunning());
  // The main window asked its handler for the stored skin background when it was made.
  const std::string toolkitLog = app.ToolkitLog();
  EXPECT_GT(CountOccurrences(toolkitLog, "CDuiHandlerMain::OnDuiMessage:uID=905, name=skin.wnd, msg=1"), 0u);
  EXPECT_GT(CountOccurrences(toolkitLog, "CDuiHandlerMain::OnDuiMessage:uID=905, name=skin.wnd, msg=2"), 0u);
}
