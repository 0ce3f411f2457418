// A user's whole road in one run of the real program: the home page's cards, a one-key setup
// from "软件库" (another category, another page, the other sort order) that installs and opens,
// the download in "下载管理", a package installed in its old version before the run updated from "软件升级",
// the package uninstalled from "软件卸载", a search and an install
// from its results, a home card's download and install, another download folder chosen in "设置" and taken by the next
// one-key setup, a suggestion sent from "意见反馈", and a second launch, then the close. Only mouse and keyboard input
// through the system's queue; outcomes are read where a user or the system sees them: the window's pixels, the
// uninstall registry, the download folders, the site's suggestions and the program's log. Each step leaves a picture in
// e2e-shots\, and road.html there shows them in order. The packages installed are uninstalled again.
#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/startup/AppRunner.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr DWORD kStepTimeout = 15000;
constexpr const wchar_t* kUninstallRoot = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// 演示记事本 (1001), whose installer the site sends slowly, and 演示播放器 (1004), found by the search.
constexpr const wchar_t* kNotepadKey = L"VandrelDemo.Notepad";
constexpr const wchar_t* kNotepadInstaller = L"演示记事本.exe";
constexpr const wchar_t* kNotepadTitle = L"演示记事本 2.1.0";
constexpr const wchar_t* kPlayerKey = L"VandrelDemo.Player";
constexpr const wchar_t* kPlayerInstaller = L"演示播放器.exe";
// 演示压缩 (1005), the home page's fifth card.
constexpr const wchar_t* kZipKey = L"VandrelDemo.Zip";
constexpr const wchar_t* kZipInstaller = L"VandrelZip-1.2.0.exe";
constexpr int kZipCard = 4;
// 演示看图: its old release (2.0.0, 1008) installed before the run, updated to its beta (3.0.0, 1003)
// from the update page; the home page's third card.
constexpr const wchar_t* kViewerKey = L"VandrelDemo.Viewer";
constexpr int kViewerCard = 2;

// ---- places in the main window's client area, from the skin

// The page strip: 首页, 软件库, 软件升级, 软件卸载, 下载管理.
POINT MainTab(int i) { return POINT{10 + 80 * i + 40, 49}; }
// The catalogue: category tabs of 100 x 36, the sort box, the grid's rows of 50 with the action
// button in the last cell, the page buttons under the grid.
POINT CategoryTab(int i) { return POINT{10 + 100 * i + 50, 108}; }
constexpr POINT kSortBox{950 - 176 + 80, 90 + 41 + 13};
constexpr int kGridTop = 166;
constexpr int kRowHeight = 50;
int RowTop(int row) { return kGridTop + kRowHeight * row; }
RECT ActionButton(int row) { return RECT{783, RowTop(row) + 20, 873, RowTop(row) + 52}; }
POINT PageButton(int k) { return POINT{250 + 54 + 4 + 30 * (k - 1) + 13, 615}; }
// The download page's tabs (110 wide) and its grid; the uninstall page's category strip and grid.
POINT DownloadTab(int i) { return POINT{10 + 110 * i + 55, 108}; }
constexpr int kListTop = 130;
// "办公软件", the notepad's category, is tab 4 of the uninstall strip after "全部软件".
constexpr int kUninstallCategory = 4;
// The home page's cards, three by two: a point on the button's face beside its text, one on the
// badge, and the button's centre. Their colours (site/home/home.css).
POINT ButtonFace(int i) { return POINT{233 + 280 * (i % 3), 354 + 176 * (i / 3)}; }
POINT BadgeFace(int i) { return POINT{57 + 280 * (i % 3), 361 + 176 * (i / 3)}; }
POINT ButtonCentre(int i) { return POINT{259 + 280 * (i % 3), 361 + 176 * (i / 3)}; }
constexpr DWORD kButtonDownload = 0x2D8CF0;
constexpr DWORD kButtonOpen = 0xFFFFFF;
constexpr DWORD kBadgeNone = 0xEEF1F5;
constexpr DWORD kBadgeDone = 0xE4F0FE;
constexpr DWORD kBadgeInstalled = 0xE3F6EA;
constexpr DWORD kBadgeUpdate = 0xFFF2DB;
// The update page: its tree 68 pixels below the page's top (90), the beta group's row of 36 first
// and 演示看图's row of 72 under it; the one-key button at "125, 20, 215, 52" of the last cell, after
// columns of 110, 280, 110, 100 and 100 pixels.
constexpr int kUpdateRowTop = 90 + 68 + 36;
constexpr int kUpdateRowHeight = 72;
constexpr int kUpdateNameLeft = 10 + 110;
constexpr POINT kUpdateOneKey{10 + 110 + 280 + 110 + 100 + 100 + (125 + 215) / 2, kUpdateRowTop + (20 + 52) / 2};

// ---- the system's side

std::wstring KeyPath(const wchar_t* name) { return std::wstring(kUninstallRoot) + name; }

bool Installed(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::wstring UninstallValue(const wchar_t* name, const wchar_t* value) {
  wchar_t text[1024] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, KeyPath(name).c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS)
    return std::wstring();
  return text;
}

// Runs a command line to its end; false when it cannot start or does not end in time.
bool RunAndWait(std::wstring commandLine, DWORD timeoutMs) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  const bool ended = WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ended;
}

// Takes a package off again, whatever the test reached: its own quiet uninstaller, and the key
// itself should that not do it; then the demos' common folder when it is empty.
void Uninstall(const wchar_t* name) {
  if (!Installed(name)) return;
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
    WaitFor([&] { return !Installed(name); }, 30000);
  }
  if (Installed(name)) RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath(name).c_str());
  const size_t slash = location.find_last_of(L'\\');
  if (slash != std::wstring::npos) RemoveDirectoryW(location.substr(0, slash).c_str());
}

// The names in a folder that end with suffix (all of them for an empty suffix), each after a space.
std::wstring FolderListing(const std::wstring& folder, const std::wstring& suffix = L"") {
  std::wstring names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names += L" " + name;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

bool Complete(const std::wstring& installer) { return FileExists(installer) && !FileExists(installer + L".vdpart"); }

// ---- windows and input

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

// A click, then the pointer off the window, so that no hover colour covers what is checked.
void Click(HWND hwnd, POINT pt) {
  ClickClientPoint(hwnd, pt.x, pt.y);
  Sleep(100);
  SetCursorPos(0, 0);
}

void ClickCentre(HWND hwnd, const RECT& r) { Click(hwnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}); }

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

// Opens the main menu from the caption's menu button and clicks its item in row (30 px each);
// the dialog of that title, once its picture has settled.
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
  if (!menu) return nullptr;
  ClickClientPoint(menu, 40, row * 30 + 15);
  HWND dialog = WaitForNewWindow(
      app, before, [&](HWND w) { return WindowText(w) == dialogTitle; }, kStepTimeout);
  if (dialog) WaitForSettledCapture(dialog, kStepTimeout);
  return dialog;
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

HWND ClickIntoEdit(HWND dialog, int x, int y) {
  ClickClientPoint(dialog, x, y);
  HWND edit = nullptr;
  WaitFor([&] { return (edit = EditWindowAt(dialog, x, y)) != nullptr; }, kStepTimeout);
  return edit;
}

void PressEnter() {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

// The native edit window of the main window (the search box's, the only one outside dialogs).
HWND MainEditWindow(HWND main) {
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (_wcsicmp(ClassName(child).c_str(), L"Edit") == 0) return child;
  return nullptr;
}

// The system's folder browser: its tree, walked with its window messages, and the status line
// where the settings dialog's callback shows the selected folder's path.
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
  HTREEITEM Next(HTREEITEM item, UINT relation) const {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  }
  // Walks down towards target: into items whose path leads to it and into items without a path.
  bool SelectPath(HTREEITEM item, const std::wstring& target, int depth) const {
    if (depth > 12) return false;
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    for (HTREEITEM child = Next(item, TVGN_CHILD); child; child = Next(child, TVGN_NEXT)) {
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
      std::wstring path = Status();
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

// ---- what the window shows

int BluePixels(const Capture& c, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom && y < c.height; ++y)
    for (int x = r.left; x < r.right && x < c.width; ++x)
      if (ColourNear(c.At(x, y), 0x1E88E5, 40)) ++n;
  return n;
}

// Pixels of the row's green progress band (ARGB 0x3200FF00 over white) on a line above its texts.
int BandPixels(const Capture& c, int rowTop) {
  int n = 0;
  for (int x = 60; x < 880 && x < c.width; ++x)
    if (ColourNear(c.At(x, rowTop + 3), 0xCDFFCD, 12)) ++n;
  return n;
}

// The row buttons of the search results: boxes of that colour in the grid's last column, from the
// top (one-key setup blue, "安装" of a downloaded installer green), each about 90 x 32.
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

// Dark pixels of a list row's name column (the download and uninstall grids).
int ListRowText(HWND main, int row, int left) {
  const int top = kListTop + kRowHeight * row;
  return CountDarkPixels(CaptureClient(main), left, top + 4, 420, top + kRowHeight - 4);
}

std::string Hex(DWORD colour) {
  char text[16];
  snprintf(text, sizeof(text), "%06lx", static_cast<unsigned long>(colour));
  return text;
}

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

size_t ToolkitLines(const AppProcess& app, const std::string& part) { return CountOccurrences(app.ToolkitLog(), part); }
size_t ProgramLines(const AppProcess& app, const std::string& part) { return CountOccurrences(app.ProgramLog(), part); }

// The pictures of the run, in order, and the page that shows them with each step's name.
class RoadPictures {
 public:
  ~RoadPictures() {
    if (m_steps.empty()) return;
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>Vandrel: a user's whole "
        "road</title>\n<style>body{font-family:sans-serif;margin:16px}figure{margin:0 0 24px}"
        "img{border:1px solid #ccc;max-width:100%}</style></head><body>\n<h1>A user's whole road</h1>\n";
    for (size_t i = 0; i < m_steps.size(); ++i)
      html += "<figure><figcaption><b>" + std::to_string(i + 1) + ".</b> " + m_steps[i].second +
              "</figcaption><img src=\"" + ToUtf8(m_steps[i].first) + ".png\"></figure>\n";
    html += "</body></html>\n";
    const std::wstring png = PicturePath(L"road");
    const std::wstring page = png.substr(0, png.size() - 4) + L".html";
    if (FILE* f = _wfopen(page.c_str(), L"wb")) {
      fwrite(html.data(), 1, html.size(), f);
      fclose(f);
    }
  }
  // Saves the window's client area as the picture of the step.
  void Take(HWND hwnd, const std::wstring& name, const std::string& caption) {
    const std::wstring file = L"road_" + std::to_wstring(m_steps.size() + 1) + L"_" + name;
    CaptureClient(hwnd).SavePng(PicturePath(file));
    m_steps.emplace_back(file, caption);
  }

 private:
  std::vector<std::pair<std::wstring, std::string>> m_steps;
};

class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Installed(kNotepadKey)) << "演示记事本 is installed already; the test would not know what it did";
    ASSERT_FALSE(Installed(kPlayerKey)) << "演示播放器 is installed already; the test would not know what it did";
    ASSERT_FALSE(Installed(kZipKey)) << "演示压缩 is installed already; the test would not know what it did";
    ASSERT_FALSE(Installed(kViewerKey)) << "演示看图 is installed already; the test would not know what it did";
  }
  void TearDown() override {
    if (HWND demo = FindWindowW(L"VandrelDemoWindow", nullptr)) PostMessageW(demo, WM_CLOSE, 0, 0);
    if (m_app) m_app->Kill();
    Uninstall(kNotepadKey);
    Uninstall(kPlayerKey);
    Uninstall(kZipKey);
    Uninstall(kViewerKey);
  }

  // On the catalogue page: the category of the notepad, the page before or after and back to
  // its own; then its row's button, which waits until the row offers a one-key setup.
  void OpenNotepadPage(HWND main) {
    Click(main, MainTab(1));
    const std::string selected = "name=tabctrl.controls, msg=1, wParam=" + std::to_string(m_tab);
    Click(main, CategoryTab(m_tab));
    if (m_tab != 0) {
      ASSERT_TRUE(WaitFor([&] { return ToolkitLines(*m_app, selected) > 0; }, kStepTimeout))
          << "category tab " << m_tab << " not selected";
    }
    for (int k : {m_page == 1 ? 2 : 1, m_page}) {
      const std::string pressed = ", name=" + std::to_string(k) + ", msg=9";
      const size_t earlier = ToolkitLines(*m_app, pressed);
      Click(main, PageButton(k));
      ASSERT_TRUE(WaitFor([&] { return ToolkitLines(*m_app, pressed) > earlier; }, kStepTimeout))
          << "page button " << k;
    }
  }

  // Picks the sort order in row index of the sort box's list.
  void PickSortOrder(HWND main, int index) {
    const size_t before = ToolkitLines(*m_app, "name=combobox.sort, msg=");
    std::vector<HWND> windows = m_app->VisibleWindows();
    Click(main, kSortBox);
    HWND list = WaitForNewWindow(
        *m_app, windows, [](HWND w) { return ClassName(w) == L"VandrelDuiPopupList"; }, kStepTimeout);
    ASSERT_NE(list, nullptr) << "the sort box opened no list";
    Click(list, POINT{60, 1 + 28 * index + 14});
    ASSERT_TRUE(WaitFor([&] { return ToolkitLines(*m_app, "name=combobox.sort, msg=") > before; }, kStepTimeout))
        << "the sort order " << index << " did not reach the page";
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(list); }, kStepTimeout)) << "the sort list stays open";
  }

  std::unique_ptr<AppProcess> m_app;
  RoadPictures m_pictures;
  int m_tab = -1, m_page = -1, m_row = -1;
  SiteSettingsScope m_site{VANDREL_E2E_ROAD_PORT};
};

}  // namespace

TEST_F(RoadTest, OneRunThroughEveryPage) {
  std::ifstream where(VANDREL_E2E_ROAD_TARGET);
  where >> m_tab >> m_page >> m_row;
  ASSERT_GE(m_tab, 0) << "no target file from the site fixture";
  ASSERT_LT(m_row, 8) << "the notepad lies below the rows the grid shows without scrolling";

  // Before the run: 演示看图's old release, installed silently as a user would have had it.
  ASSERT_TRUE(RunAndWait(std::wstring(L"\"") + VANDREL_E2E_ROAD_OLD_VIEWER + L"\" /S", 120000))
      << "the old 演示看图 installer did not run to its end";
  ASSERT_TRUE(WaitFor([] { return UninstallValue(kViewerKey, L"DisplayVersion") == L"2.0.0"; }, 30000))
      << "no uninstall entry of 演示看图 2.0.0; version seen: \""
      << ToUtf8(UninstallValue(kViewerKey, L"DisplayVersion")) << "\"";

  const std::wstring folder = MakeAppCopy(L"road");
  const std::wstring downloads = SetDownloadFolder(folder, L"downloads");
  m_app = std::make_unique<AppProcess>(folder);
  AppProcess& app = *m_app;
  ASSERT_TRUE(app.Start());
  HWND main = app.WaitForMainWindow(kStartTimeout);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  SetCursorPos(0, 0);

  // 1. The home page: every featured card asks the program for its package's state; 演示看图's
  // shows the badge of an update, the others the grey one of nothing installed, and each its
  // download button.
  ASSERT_TRUE(WaitFor([&] { return ProgramLines(app, "once the catalogue has loaded") > 0; }, 90000))
      << "the catalogue did not load:\n"
      << app.ProgramLog();
  ASSERT_GT(ProgramLines(app, "fresh feed:"), 0u) << "the site's feed was not loaded";
  Capture seen;
  bool cards = WaitFor(
      [&] {
        seen = CaptureClient(main);
        if (seen.width == 0) return false;
        for (int i = 0; i < 6; ++i)
          if (!ColourNear(seen.At(ButtonFace(i).x, ButtonFace(i).y), kButtonDownload, 10) ||
              !ColourNear(seen.At(BadgeFace(i).x, BadgeFace(i).y), i == kViewerCard ? kBadgeUpdate : kBadgeNone, 6))
            return false;
        return true;
      },
      60000);
  m_pictures.Take(main, L"home", "首页: the featured packages, each with its badge");
  ASSERT_TRUE(cards) << "the cards do not show their badges and download buttons: card 0 button "
                     << (seen.width ? Hex(seen.At(ButtonFace(0).x, ButtonFace(0).y)) : "no capture")
                     << ", 演示看图's badge "
                     << (seen.width ? Hex(seen.At(BadgeFace(kViewerCard).x, BadgeFace(kViewerCard).y)) : "no capture");

  // 2. "软件库": the notepad's category, the other sort order and back, another page and its own.
  Click(main, MainTab(1));
  ASSERT_NO_FATAL_FAILURE(OpenNotepadPage(main));
  WaitForSettledCapture(main, kStepTimeout);
  const int byScore = CountDarkPixels(CaptureClient(main), 60, RowTop(0), 400, RowTop(1));
  ASSERT_NO_FATAL_FAILURE(PickSortOrder(main, 1));  // 按名称排序
  int byName = byScore;
  EXPECT_TRUE(
      WaitFor([&] { return (byName = CountDarkPixels(CaptureClient(main), 60, RowTop(0), 400, RowTop(1))) != byScore; },
              kStepTimeout))
      << "the first row looks the same in both orders: " << byScore << " dark pixels";
  WaitForSettledCapture(main, kStepTimeout);
  m_pictures.Take(main, L"catalogue_by_name", "软件库: the category sorted by name");
  ASSERT_NO_FATAL_FAILURE(PickSortOrder(main, 0));  // 按评分排序, where the site said the notepad lies
  ASSERT_NO_FATAL_FAILURE(OpenNotepadPage(main));
  const RECT action = ActionButton(m_row);
  ASSERT_TRUE(WaitFor([&] { return BluePixels(CaptureClient(main), action) > 500; }, kStepTimeout))
      << "no one-key setup button in row " << m_row << ": blue " << BluePixels(CaptureClient(main), action);
  ClickCentre(main, action);
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "name=SetupSoft, msg=1") > 0; }, kStepTimeout))
      << "no one-key setup";
  // Its progress band grows.
  int firstBand = 0, laterBand = 0;
  ASSERT_TRUE(WaitFor([&] { return (firstBand = BandPixels(CaptureClient(main), RowTop(m_row))) > 0; }, 30000))
      << "no progress band in row " << m_row;
  m_pictures.Take(main, L"catalogue_downloading", "软件库: one-key setup of 演示记事本, its progress band");
  EXPECT_TRUE(
      WaitFor([&] { return (laterBand = BandPixels(CaptureClient(main), RowTop(m_row))) > firstBand + 20; }, 30000))
      << "the progress did not move: " << firstBand << " then " << laterBand;
  // It installs, and the page reloaded shows "打开" in the row.
  ASSERT_TRUE(WaitFor([] { return Installed(kNotepadKey); }, 90000)) << "演示记事本 was not installed";
  EXPECT_TRUE(Complete(downloads + L"\\" + kNotepadInstaller)) << "downloads:" << ToUtf8(FolderListing(downloads));
  bool opens = WaitFor(
      [&] {
        Capture c = CaptureClient(main);
        return BluePixels(c, action) < 1000 && BluePixels(c, action) > 50 && BandPixels(c, RowTop(m_row)) == 0;
      },
      30000);
  m_pictures.Take(main, L"catalogue_installed", "软件库: 演示记事本 installed, its row offers 打开");
  ASSERT_TRUE(opens) << "the row did not turn to 打开: blue " << BluePixels(CaptureClient(main), action);
  // "打开" starts the installed program.
  ClickCentre(main, action);
  HWND demo = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (demo = FindWindowW(nullptr, kNotepadTitle)) != nullptr; }, 30000))
      << "the installed program did not start";
  if (demo) {
    WaitForSettledCapture(demo, kStepTimeout);
    m_pictures.Take(demo, L"notepad_open", "软件库: 打开 started 演示记事本");
    PostMessageW(demo, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([] { return FindWindowW(nullptr, kNotepadTitle) == nullptr; }, kStepTimeout));
  }
  SetForegroundWindow(main);

  // 3. "下载管理": the one download under "全部" and under "已完成", and nothing below it.
  Click(main, MainTab(4));
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "name=tabctrl.download, msg=1, wParam=0") > 0; }, kStepTimeout))
      << "the download page's first tab was not selected";
  bool listed = WaitFor([&] { return ListRowText(main, 0, 66) > 40 && ListRowText(main, 1, 66) < 5; }, kStepTimeout);
  m_pictures.Take(main, L"downloads_all", "下载管理: 全部 lists the one download");
  EXPECT_TRUE(listed) << "全部: dark pixels " << ListRowText(main, 0, 66) << " in row 1, " << ListRowText(main, 1, 66)
                      << " in row 2";
  Click(main, DownloadTab(2));
  listed = WaitFor([&] { return ListRowText(main, 0, 66) > 40 && ListRowText(main, 1, 66) < 5; }, kStepTimeout);
  m_pictures.Take(main, L"downloads_finished", "下载管理: 已完成 lists it too");
  EXPECT_TRUE(listed) << "已完成: dark pixels " << ListRowText(main, 0, 66) << " in row 1, " << ListRowText(main, 1, 66)
                      << " in row 2";
  Click(main, DownloadTab(1));
  EXPECT_TRUE(WaitFor([&] { return ListRowText(main, 0, 66) < 5; }, kStepTimeout))
      << "正在下载 still lists a download; dark pixels " << ListRowText(main, 0, 66);

  // 4. "软件升级": 演示看图 listed under the beta group; its row's one-key update installs 3.0.0.
  Click(main, MainTab(2));
  const auto updateRowText = [&] {
    return CountDarkPixels(CaptureClient(main), kUpdateNameLeft, kUpdateRowTop + 4, kUpdateNameLeft + 280,
                           kUpdateRowTop + kUpdateRowHeight - 4);
  };
  listed = WaitFor([&] { return updateRowText() > 40; }, kStepTimeout);
  m_pictures.Take(main, L"update_listed", "软件升级: 演示看图 2.0.0 listed for its 3.0.0 beta");
  ASSERT_TRUE(listed) << "no package row under 测试版升级; dark pixels " << updateRowText();
  Click(main, kUpdateOneKey);
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "name=OneUpdateSoft, msg=1") > 0; }, kStepTimeout))
      << "the one-key update's press did not reach the page";
  const bool updated = WaitFor([] { return UninstallValue(kViewerKey, L"DisplayVersion") == L"3.0.0"; }, 60000);
  m_pictures.Take(main, L"update_done", "软件升级: 演示看图 updated to 3.0.0");
  ASSERT_TRUE(updated) << "the uninstall registry shows 演示看图 "
                       << ToUtf8(UninstallValue(kViewerKey, L"DisplayVersion"));

  // 5. "软件卸载": the notepad in its category; its row's button uninstalls it.
  Click(main, MainTab(3));
  const std::string categoryFill = "name=tabctrl.uninstall, msg=1, wParam=" + std::to_string(kUninstallCategory) + ",";
  const size_t fills = ToolkitLines(app, categoryFill);
  Click(main, CategoryTab(kUninstallCategory));
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, categoryFill) > fills; }, kStepTimeout))
      << "the uninstall page's category tab was not filled";
  listed = WaitFor([&] { return ListRowText(main, 0, 110) > 40; }, kStepTimeout);
  m_pictures.Take(main, L"uninstall_listed", "软件卸载: 演示记事本 listed in 办公软件");
  ASSERT_TRUE(listed) << "no row in the notepad's category; dark pixels " << ListRowText(main, 0, 110);
  RECT rc{};
  GetClientRect(main, &rc);
  Click(main, POINT{rc.right - 8 - 74, kListTop + 36});
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "name=UninstallSoft, msg=1") > 0; }, kStepTimeout))
      << "the uninstall button's press did not reach the page";
  ASSERT_TRUE(WaitFor([] { return !Installed(kNotepadKey); }, 60000)) << "演示记事本's uninstall entry is still there";
  bool gone = WaitFor([&] { return ListRowText(main, 0, 110) < 5; }, 20000);
  m_pictures.Take(main, L"uninstall_done", "软件卸载: uninstalled, the row is gone");
  EXPECT_TRUE(gone) << "the row is still shown; dark pixels " << ListRowText(main, 0, 110);

  // 6. The search box: a Chinese keyword and Enter list 演示播放器; its one-key setup installs it.
  RECT client{};
  GetClientRect(main, &client);
  Click(main, POINT{client.right - 250 + 60, 44 + 14});
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        box = MainEditWindow(main);
        return box && IsWindowVisible(box) && GetForegroundWindow() == main;
      },
      kStepTimeout))
      << "no edit window over the search box";
  TypeText(L"播放器");
  ASSERT_TRUE(WaitFor([&] { return WindowText(box) == L"播放器"; }, kStepTimeout))
      << "the search box holds \"" << ToUtf8(WindowText(box)) << "\"";
  PressEnter();
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "name=edit-search, msg=1") > 0; }, kStepTimeout))
      << "Enter did not reach the main window as a search";
  std::vector<RECT> buttons;
  bool found = WaitFor(
      [&] {
        buttons = RowButtons(CaptureClient(main), kSetupBlue);
        return buttons.size() == 1;
      },
      kStepTimeout);
  m_pictures.Take(main, L"search_results", "搜索: 播放器 lists 演示播放器");
  ASSERT_TRUE(found) << buttons.size() << " row buttons on the search page";
  const RECT result = buttons.front();
  ClickCentre(main, result);
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "CDuiHandlerSearch::OnDuiMessage") > 0; }, kStepTimeout))
      << "the row's one-key setup did not reach the search page";
  ASSERT_TRUE(WaitFor([] { return Installed(kPlayerKey); }, 60000)) << "演示播放器 was not installed from the results";
  EXPECT_TRUE(Complete(downloads + L"\\" + kPlayerInstaller)) << "downloads:" << ToUtf8(FolderListing(downloads));
  EXPECT_TRUE(WaitFor(
      [&] {
        buttons = RowButtons(CaptureClient(main), kInstallGreen);
        return buttons.size() == 1 && std::abs(buttons.front().top - result.top) <= 4;
      },
      kStepTimeout))
      << "the result did not turn to 安装: " << buttons.size() << " green buttons";
  m_pictures.Take(main, L"search_installed", "搜索: 演示播放器 installed from the results");

  // 7. The home page: 演示压缩's card downloads, then installs with the same button.
  Click(main, MainTab(0));
  ASSERT_TRUE(CardShows(main, kZipCard, kBadgeNone, kButtonDownload, kStepTimeout)) << "演示压缩's card";
  const std::string started = "web download 1005: task ";
  bool downloading = false;
  for (int attempt = 0; attempt < 5 && !downloading; ++attempt) {
    Click(main, ButtonCentre(kZipCard));
    downloading = WaitFor([&] { return ProgramLines(app, started) > 0; }, 4000);
  }
  ASSERT_TRUE(downloading) << "no download started from the card";
  const std::wstring zip = downloads + L"\\" + kZipInstaller;
  ASSERT_TRUE(WaitFor([&] { return Complete(zip); }, 60000))
      << "the installer did not arrive; downloads:" << ToUtf8(FolderListing(downloads));
  EXPECT_TRUE(CardShows(main, kZipCard, kBadgeDone, kButtonOpen, 20000)) << "downloaded";
  m_pictures.Take(main, L"home_downloaded", "首页: 演示压缩 downloaded, its button installs");
  Click(main, ButtonCentre(kZipCard));
  ASSERT_TRUE(WaitFor([] { return Installed(kZipKey); }, 60000)) << "演示压缩 was not installed";
  EXPECT_EQ(UninstallValue(kZipKey, L"DisplayName"), L"演示压缩");
  EXPECT_TRUE(CardShows(main, kZipCard, kBadgeInstalled, kButtonOpen, 30000)) << "installed";
  m_pictures.Take(main, L"home_installed", "首页: 演示压缩 installed");

  // 8. "设置": another folder chosen in the folder browser and saved; the next one-key setup
  // writes its installer there.
  const std::wstring chosen = folder + L"\\下载目录 选择";
  ASSERT_TRUE(CreateDirectoryW(chosen.c_str(), nullptr));
  HWND dialog = OpenFromMenu(app, main, 0, L"设置");
  ASSERT_NE(dialog, nullptr) << "the settings dialog did not open";
  std::vector<HWND> before = app.VisibleWindows();
  ClickClientPoint(dialog, 69, 158);  // "更改目录"
  FolderBrowser browser = FindFolderBrowser(app, before);
  ASSERT_NE(browser.tree, nullptr) << "the folder browser did not open";
  ASSERT_TRUE(browser.SelectPath(browser.Next(nullptr, TVGN_ROOT), chosen, 0))
      << "last status: " << ToUtf8(browser.Status());
  HWND ok = GetDlgItem(browser.window, IDOK);
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(ok) != FALSE; }, kStepTimeout)) << "OK stays disabled";
  RECT okRect{};
  GetWindowRect(ok, &okRect);
  POINT okCentre{(okRect.left + okRect.right) / 2, (okRect.top + okRect.bottom) / 2};
  ScreenToClient(browser.window, &okCentre);
  ClickClientPoint(browser.window, okCentre.x, okCentre.y);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(browser.window); }, kStepTimeout)) << "the browser did not close";
  HWND edit = ClickIntoEdit(dialog, 120, 96);
  ASSERT_NE(edit, nullptr) << "no edit window over the folder's box";
  EXPECT_TRUE(WaitFor([&] { return WindowText(edit) == chosen; }, kStepTimeout)) << ToUtf8(WindowText(edit));
  WaitForSettledCapture(dialog, kStepTimeout);
  m_pictures.Take(dialog, L"setting_chosen", "设置: another download folder chosen");
  ClickClientPoint(dialog, 324, 221);  // "确定"
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kStepTimeout))
      << "the settings dialog did not close";
  EXPECT_TRUE(WaitFor([&] { return ReadFileUtf8(folder + L"\\Setting.xml").find(ToUtf8(chosen)) != std::string::npos; },
                      kStepTimeout))
      << ReadFileUtf8(folder + L"\\Setting.xml");
  SetForegroundWindow(main);
  ASSERT_NO_FATAL_FAILURE(OpenNotepadPage(main));
  ASSERT_TRUE(WaitFor([&] { return BluePixels(CaptureClient(main), action) > 500; }, kStepTimeout))
      << "the uninstalled notepad's row offers no one-key setup: blue " << BluePixels(CaptureClient(main), action);
  const size_t setups = ToolkitLines(app, "name=SetupSoft, msg=1");
  ClickCentre(main, action);
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "name=SetupSoft, msg=1") > setups; }, kStepTimeout))
      << "no second one-key setup";
  const std::wstring second = chosen + L"\\" + kNotepadInstaller;
  ASSERT_TRUE(WaitFor([&] { return FileExists(second + L".vdpart") || FileExists(second); }, 30000))
      << "nothing is downloaded into the chosen folder; it holds:" << ToUtf8(FolderListing(chosen));
  m_pictures.Take(main, L"catalogue_chosen_folder", "软件库: the next one-key setup downloads into the chosen folder");
  ASSERT_TRUE(WaitFor([&] { return Complete(second); }, 60000))
      << "the download did not end; the chosen folder holds:" << ToUtf8(FolderListing(chosen));
  ASSERT_TRUE(WaitFor([] { return Installed(kNotepadKey); }, 60000)) << "演示记事本 was not installed again";

  // 9. "意见反馈": a suggestion with a contact, typed and sent, arrives at the site.
  dialog = OpenFromMenu(app, main, 1, L"意见反馈");
  ASSERT_NE(dialog, nullptr) << "the suggestion dialog did not open";
  const std::wstring suggestion = L"一路走来都很顺 " + std::to_wstring(GetTickCount());
  const std::wstring contact =
      L"road" + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(GetTickCount()) + L"@example.com";
  edit = ClickIntoEdit(dialog, 240, 150);
  ASSERT_NE(edit, nullptr) << "no edit window over the suggestion's box";
  TypeText(suggestion);
  ASSERT_TRUE(WaitFor([&] { return WindowText(edit) == suggestion; }, kStepTimeout)) << ToUtf8(WindowText(edit));
  edit = ClickIntoEdit(dialog, 290, 246);
  ASSERT_NE(edit, nullptr) << "no edit window over the contact's box";
  TypeText(contact);
  ASSERT_TRUE(WaitFor([&] { return WindowText(edit) == contact; }, kStepTimeout)) << ToUtf8(WindowText(edit));
  m_pictures.Take(dialog, L"suggest_typed", "意见反馈: a suggestion and a contact typed");
  ClickClientPoint(dialog, 324, 327);  // "提交"
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kStepTimeout))
      << "the suggestion dialog did not close after sending";
  std::string line;
  EXPECT_TRUE(WaitFor(
      [&] {
        std::string file = ReadFileUtf8(VANDREL_E2E_ROAD_SUGGESTIONS);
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

  // 10. A second launch hands over to this one, whose window comes to the front; the close
  // ends the program with 0 and leaves no unfinished download behind.
  // The hand-over waits 200 ms for each window: the program's thread is let finish what the
  // suggestion's sending left it to do first.
  DWORD_PTR answer = 0;
  EXPECT_TRUE(WaitFor([&] { return SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &answer) != 0; },
                      kStepTimeout))
      << "the main window does not answer";
  WaitForSettledCapture(main, kStepTimeout);
  HWND other = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"e2e other window", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetWindowPos(other, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(other);
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == other; }, 5000)) << "the other window is not in front";
  AppProcess secondLaunch(folder);
  ASSERT_TRUE(secondLaunch.Start());
  // The hand-over is a message to every top-level window, the other window of this thread
  // among them: this thread answers its messages meanwhile.
  EXPECT_TRUE(WaitFor(
      [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        return !secondLaunch.IsRunning();
      },
      30000))
      << "the second launch did not end";
  EXPECT_EQ(secondLaunch.ExitCode(), 0u);
  EXPECT_TRUE(WaitFor([&] { return CountOccurrences(app.ToolkitLog(), "CDuiHandlerMain::OnDuiMessage:uID=100,") > 0; },
                      kStepTimeout))
      << "the hand-over did not reach the main window";
  HWND front = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (front = GetForegroundWindow()) == main; }, 10000))
      << "the window did not come to the front; in front: \"" << ToUtf8(WindowText(front)) << "\" of class "
      << ToUtf8(ClassName(front)) << (front == other ? " (the other window)" : "");
  WaitForSettledCapture(main, kStepTimeout);
  m_pictures.Take(main, L"second_launch", "A second launch: the window in front again");
  DestroyWindow(other);
  GetClientRect(main, &rc);
  ClickClientPoint(main, rc.right - 21, 13);  // the caption's close button
  EXPECT_TRUE(app.WaitForExit(30000)) << "the program did not end after its close";
  EXPECT_EQ(app.ExitCode(), 0u);
  EXPECT_EQ(FolderListing(downloads, L".vdpart") + FolderListing(chosen, L".vdpart"), L"")
      << "unfinished downloads are left behind";
  EXPECT_GT(ProgramLines(app, "web download 1005"), 0u) << "the log holds no home page download";
}
