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
#include "tests/e2e/startup/Helpers.h"
#include "tests/e2e/startup/Places.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;
constexpr DWORD kStepTimeout = 15000;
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

// The catalogue's sort box; the rest of the catalogue, the download and uninstall lists and the
// home page's cards are the shared places.
constexpr POINT kSortBox{950 - 176 + 80, 90 + 41 + 13};
// "办公软件", the notepad's category, is tab 4 of the uninstall strip after "全部软件".
constexpr int kUninstallCategory = 4;
// The update page: its tree 68 pixels below the page's top (90), the beta group's row of 36 first
// and 演示看图's row of 72 under it; the one-key button at "125, 20, 215, 52" of the last cell, after
// columns of 110, 280, 110, 100 and 100 pixels.
constexpr int kUpdateRowTop = 90 + 68 + 36;
constexpr int kUpdateRowHeight = 72;
constexpr int kUpdateNameLeft = 10 + 110;
constexpr POINT kUpdateOneKey{10 + 110 + 280 + 110 + 100 + 100 + (125 + 215) / 2, kUpdateRowTop + (20 + 52) / 2};

// ---- the system's side

bool Complete(const std::wstring& installer) { return FileExists(installer) && !FileExists(installer + L".vdpart"); }

// ---- windows and input

void ClickCentre(HWND hwnd, const RECT& r) { ClickAway(hwnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}); }

// ---- what the window shows

// Dark pixels of a list row's name column (the download and uninstall grids).
int ListRowText(HWND main, int row, int left) {
  const int top = kListTop + kRowHeight * row;
  return CountDarkPixels(CaptureClient(main), left, top + 4, 420, top + kRowHeight - 4);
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
    ASSERT_FALSE(UninstallKeyExists(kNotepadKey))
        << "演示记事本 is installed already; the test would not know what it did";
    ASSERT_FALSE(UninstallKeyExists(kPlayerKey))
        << "演示播放器 is installed already; the test would not know what it did";
    ASSERT_FALSE(UninstallKeyExists(kZipKey)) << "演示压缩 is installed already; the test would not know what it did";
    ASSERT_FALSE(UninstallKeyExists(kViewerKey))
        << "演示看图 is installed already; the test would not know what it did";
  }
  void TearDown() override {
    if (HWND demo = FindWindowW(L"VandrelDemoWindow", nullptr)) PostMessageW(demo, WM_CLOSE, 0, 0);
    if (m_app) m_app->Kill();
    UninstallDemo(kNotepadKey);
    UninstallDemo(kPlayerKey);
    UninstallDemo(kZipKey);
    UninstallDemo(kViewerKey);
  }

  // On the catalogue page: the category of the notepad, the page before or after and back to
  // its own; then its row's button, which waits until the row offers a one-key setup.
  void OpenNotepadPage(HWND main) {
    ClickAway(main, MainTab(1));
    const std::string selected = "name=tabctrl.controls, msg=1, wParam=" + std::to_string(m_tab);
    ClickAway(main, CategoryTab(m_tab));
    if (m_tab != 0) {
      ASSERT_TRUE(WaitFor([&] { return ToolkitLines(*m_app, selected) > 0; }, kStepTimeout))
          << "category tab " << m_tab << " not selected";
    }
    for (int k : {m_page == 1 ? 2 : 1, m_page}) {
      const std::string pressed = ", name=" + std::to_string(k) + ", msg=9";
      const size_t earlier = ToolkitLines(*m_app, pressed);
      ClickAway(main, PageButton(k));
      ASSERT_TRUE(WaitFor([&] { return ToolkitLines(*m_app, pressed) > earlier; }, kStepTimeout))
          << "page button " << k;
    }
  }

  // Picks the sort order in row index of the sort box's list.
  void PickSortOrder(HWND main, int index) {
    const size_t before = ToolkitLines(*m_app, "name=combobox.sort, msg=");
    std::vector<HWND> windows = m_app->VisibleWindows();
    ClickAway(main, kSortBox);
    HWND list = WaitForNewWindow(
        *m_app, windows, [](HWND w) { return ClassName(w) == L"VandrelDuiPopupList"; }, kStepTimeout);
    ASSERT_NE(list, nullptr) << "the sort box opened no list";
    ClickAway(list, POINT{60, 1 + 28 * index + 14});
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
  HWND main = nullptr;
  ASSERT_TRUE(StartInFront(app, kStartTimeout, &main));
  SetCursorPos(0, 0);

  // 1. The home page: every featured card asks the program for its package's state; 演示看图's
  // shows the badge of an update, the others the grey one of nothing installed, and each its
  // icon from the site and its download button.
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
              !ColourNear(seen.At(BadgeFace(i).x, BadgeFace(i).y), i == kViewerCard ? kBadgeUpdate : kBadgeNone, 6) ||
              ColourNear(seen.At(IconFace(i).x, IconFace(i).y), 0xFFFFFF, 40))
            return false;
        return true;
      },
      60000);
  m_pictures.Take(main, L"home", "首页: the featured packages, each with its icon and badge");
  ASSERT_TRUE(cards) << "the cards do not show their icons, badges and download buttons: card 0 icon "
                     << (seen.width ? Hex(seen.At(IconFace(0).x, IconFace(0).y)) : "no capture") << ", button "
                     << (seen.width ? Hex(seen.At(ButtonFace(0).x, ButtonFace(0).y)) : "no capture")
                     << ", 演示看图's badge "
                     << (seen.width ? Hex(seen.At(BadgeFace(kViewerCard).x, BadgeFace(kViewerCard).y)) : "no capture");

  // 2. "软件库": the notepad's category, the other sort order and back, another page and its own.
  ClickAway(main, MainTab(1));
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
  ASSERT_TRUE(WaitFor([] { return UninstallKeyExists(kNotepadKey); }, 90000)) << "演示记事本 was not installed";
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
  ClickAway(main, MainTab(4));
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "name=tabctrl.download, msg=1, wParam=0") > 0; }, kStepTimeout))
      << "the download page's first tab was not selected";
  bool listed = WaitFor([&] { return ListRowText(main, 0, 66) > 40 && ListRowText(main, 1, 66) < 5; }, kStepTimeout);
  m_pictures.Take(main, L"downloads_all", "下载管理: 全部 lists the one download");
  EXPECT_TRUE(listed) << "全部: dark pixels " << ListRowText(main, 0, 66) << " in row 1, " << ListRowText(main, 1, 66)
                      << " in row 2";
  ClickAway(main, DownloadTab(2));
  listed = WaitFor([&] { return ListRowText(main, 0, 66) > 40 && ListRowText(main, 1, 66) < 5; }, kStepTimeout);
  m_pictures.Take(main, L"downloads_finished", "下载管理: 已完成 lists it too");
  EXPECT_TRUE(listed) << "已完成: dark pixels " << ListRowText(main, 0, 66) << " in row 1, " << ListRowText(main, 1, 66)
                      << " in row 2";
  ClickAway(main, DownloadTab(1));
  EXPECT_TRUE(WaitFor([&] { return ListRowText(main, 0, 66) < 5; }, kStepTimeout))
      << "正在下载 still lists a download; dark pixels " << ListRowText(main, 0, 66);

  // 4. "软件升级": 演示看图 listed under the beta group; its row's one-key update installs 3.0.0.
  ClickAway(main, MainTab(2));
  const auto updateRowText = [&] {
    return CountDarkPixels(CaptureClient(main), kUpdateNameLeft, kUpdateRowTop + 4, kUpdateNameLeft + 280,
                           kUpdateRowTop + kUpdateRowHeight - 4);
  };
  listed = WaitFor([&] { return updateRowText() > 40; }, kStepTimeout);
  m_pictures.Take(main, L"update_listed", "软件升级: 演示看图 2.0.0 listed for its 3.0.0 beta");
  ASSERT_TRUE(listed) << "no package row under 测试版升级; dark pixels " << updateRowText();
  ClickAway(main, kUpdateOneKey);
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "name=OneUpdateSoft, msg=1") > 0; }, kStepTimeout))
      << "the one-key update's press did not reach the page";
  const bool updated = WaitFor([] { return UninstallValue(kViewerKey, L"DisplayVersion") == L"3.0.0"; }, 60000);
  m_pictures.Take(main, L"update_done", "软件升级: 演示看图 updated to 3.0.0");
  ASSERT_TRUE(updated) << "the uninstall registry shows 演示看图 "
                       << ToUtf8(UninstallValue(kViewerKey, L"DisplayVersion"));

  // 5. "软件卸载": the notepad in its category; its row's button uninstalls it.
  ClickAway(main, MainTab(3));
  const std::string categoryFill = "name=tabctrl.uninstall, msg=1, wParam=" + std::to_string(kUninstallCategory) + ",";
  const size_t fills = ToolkitLines(app, categoryFill);
  ClickAway(main, CategoryTab(kUninstallCategory));
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, categoryFill) > fills; }, kStepTimeout))
      << "the uninstall page's category tab was not filled";
  listed = WaitFor([&] { return ListRowText(main, 0, 110) > 40; }, kStepTimeout);
  m_pictures.Take(main, L"uninstall_listed", "软件卸载: 演示记事本 listed in 办公软件");
  ASSERT_TRUE(listed) << "no row in the notepad's category; dark pixels " << ListRowText(main, 0, 110);
  RECT rc{};
  GetClientRect(main, &rc);
  ClickAway(main, POINT{rc.right - 8 - 74, kListTop + 36});
  ASSERT_TRUE(WaitFor([&] { return ToolkitLines(app, "name=UninstallSoft, msg=1") > 0; }, kStepTimeout))
      << "the uninstall button's press did not reach the page";
  ASSERT_TRUE(WaitFor([] { return !UninstallKeyExists(kNotepadKey); }, 60000))
      << "演示记事本's uninstall entry is still there";
  bool gone = WaitFor([&] { return ListRowText(main, 0, 110) < 5; }, 20000);
  m_pictures.Take(main, L"uninstall_done", "软件卸载: uninstalled, the row is gone");
  EXPECT_TRUE(gone) << "the row is still shown; dark pixels " << ListRowText(main, 0, 110);

  // 6. The search box: a Chinese keyword and Enter list 演示播放器; its one-key setup installs it.
  RECT client{};
  GetClientRect(main, &client);
  ClickAway(main, POINT{client.right - 250 + 60, 44 + 14});
  HWND box = WaitForSearchBox(main, kStepTimeout);
  ASSERT_NE(box, nullptr) << "no edit window over the search box";
  ASSERT_TRUE(TypeInto(box, L"播放器", kStepTimeout));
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
  ASSERT_TRUE(WaitFor([] { return UninstallKeyExists(kPlayerKey); }, 60000))
      << "演示播放器 was not installed from the results";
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
  ClickAway(main, MainTab(0));
  ASSERT_TRUE(CardShows(main, kZipCard, kBadgeNone, kButtonDownload, kStepTimeout)) << "演示压缩's card";
  const std::string started = "web download 1005: task ";
  bool downloading = false;
  for (int attempt = 0; attempt < 5 && !downloading; ++attempt) {
    ClickAway(main, ButtonCentre(kZipCard));
    downloading = WaitFor([&] { return ProgramLines(app, started) > 0; }, 4000);
  }
  ASSERT_TRUE(downloading) << "no download started from the card";
  const std::wstring zip = downloads + L"\\" + kZipInstaller;
  ASSERT_TRUE(WaitFor([&] { return Complete(zip); }, 60000))
      << "the installer did not arrive; downloads:" << ToUtf8(FolderListing(downloads));
  EXPECT_TRUE(CardShows(main, kZipCard, kBadgeDone, kButtonOpen, 20000)) << "downloaded";
  m_pictures.Take(main, L"home_downloaded", "首页: 演示压缩 downloaded, its button installs");
  ClickAway(main, ButtonCentre(kZipCard));
  ASSERT_TRUE(WaitFor([] { return UninstallKeyExists(kZipKey); }, 60000)) << "演示压缩 was not installed";
  EXPECT_EQ(UninstallValue(kZipKey, L"DisplayName"), L"演示压缩");
  EXPECT_TRUE(CardShows(main, kZipCard, kBadgeInstalled, kButtonOpen, 30000)) << "installed";
  m_pictures.Take(main, L"home_installed", "首页: 演示压缩 installed");

  // 8. "设置": another folder chosen in the folder browser and saved; the next one-key setup
  // writes its installer there.
  const std::wstring chosen = folder + L"\\下载目录 选择";
  ASSERT_TRUE(CreateDirectoryW(chosen.c_str(), nullptr));
  HWND dialog = OpenFromMenu(app, main, 0, L"设置", kStepTimeout);
  ASSERT_NE(dialog, nullptr) << "the settings dialog did not open";
  std::vector<HWND> before = app.VisibleWindows();
  ClickClientPoint(dialog, 69, 158);  // "更改目录"
  FolderBrowser browser = FindFolderBrowser(app, before, kStepTimeout);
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
  HWND edit = ClickIntoEdit(dialog, 120, 96, kStepTimeout);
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
  ASSERT_TRUE(WaitFor([] { return UninstallKeyExists(kNotepadKey); }, 60000)) << "演示记事本 was not installed again";

  // 9. "意见反馈": a suggestion with a contact, typed and sent, arrives at the site.
  dialog = OpenFromMenu(app, main, 1, L"意见反馈", kStepTimeout);
  ASSERT_NE(dialog, nullptr) << "the suggestion dialog did not open";
  const std::wstring suggestion = L"一路走来都很顺 " + std::to_wstring(GetTickCount());
  const std::wstring contact =
      L"road" + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(GetTickCount()) + L"@example.com";
  edit = ClickIntoEdit(dialog, 240, 150, kStepTimeout);
  ASSERT_NE(edit, nullptr) << "no edit window over the suggestion's box";
  ASSERT_TRUE(TypeInto(edit, suggestion, kStepTimeout));
  edit = ClickIntoEdit(dialog, 290, 246, kStepTimeout);
  ASSERT_NE(edit, nullptr) << "no edit window over the contact's box";
  ASSERT_TRUE(TypeInto(edit, contact, kStepTimeout));
  m_pictures.Take(dialog, L"suggest_typed", "意见反馈: a suggestion and a contact typed");
  ClickClientPoint(dialog, 324, 327);  // "提交"
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kStepTimeout))
      << "the suggestion dialog did not close after sending";
  std::string line;
  EXPECT_TRUE(
      WaitFor([&] { return !(line = SuggestionLine(VANDREL_E2E_ROAD_SUGGESTIONS, contact)).empty(); }, kStepTimeout))
      << "the site has no suggestion from " << ToUtf8(contact);
  EXPECT_NE(line.find("\"suggestion\": \"" + ToUtf8(suggestion) + "\""), std::string::npos) << line;

  // 10. A second launch, made right after the suggestion went off as a user would, hands over to
  // this one, whose window comes to the front; the close ends the program with 0 and leaves no
  // unfinished download behind.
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
  EXPECT_EQ(CountOccurrences(app.ToolkitLog(), "CDuiHandlerMain::OnDuiMessage:uID=100,"), 1u)
      << "the hand-over arrived more than once";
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
