// What the end-to-end tests do alike around the program that AppRunner runs: pixels counted in
// captures, real keyboard and mouse input, the program's windows and dialogs, the system's folder
// browser, files, commands, and the demo packages in the uninstall registry. A test that uses
// them builds Helpers.cpp beside AppRunner.cpp.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <commctrl.h>
// clang-format on

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/startup/AppRunner.h"

namespace e2e {

// Pixels of the capture inside the rectangle (clipped to the capture) within tolerance of rgb.
int CountNear(const Capture& capture, const RECT& area, DWORD rgb, int tolerance);
// Pixels of the one-key setup button's blue (0x1E88E5, tolerance 40) inside the rectangle.
constexpr DWORD kSetupBlue = 0x1E88E5;
constexpr DWORD kInstallGreen = 0x43A047;  // "安装" of a downloaded installer
int BluePixels(const Capture& capture, const RECT& area);
// Pixels of a grid row's green progress band (ARGB 0x3200FF00 over the white row) on the line 3
// pixels under the row's top, from x 60 up to right.
int BandPixels(const Capture& capture, int rowTop, int right = 880);
// The row buttons of a result grid: boxes of that colour in its last column (the capture's last
// 200 pixels but 10), from y 120 down, at least 30 pixels wide and 12 high; top first.
std::vector<RECT> RowButtons(const Capture& capture, DWORD rgb);
// The colour as six hex digits, for failure messages.
std::string Hex(DWORD colour);

// A click at the client point, then the pointer off the window, so that no hover colour covers
// what is checked next.
void ClickAway(HWND hwnd, POINT pt);
// Clicks the centre of a child window with the mouse.
void ClickChild(HWND parent, HWND child);
// Types the text through the keyboard queue as Unicode characters, 15 ms apart.
void TypeText(const std::wstring& text);
void PressEnter();
// Types the text into the native edit window and waits until the window holds it; else says what
// it holds.
::testing::AssertionResult TypeInto(HWND edit, const std::wstring& text, DWORD timeoutMs);

// How often the part stands in the toolkit's log of the program.
size_t ToolkitLogCount(const AppProcess& app, const char* part);
// Starts the program and brings its main window to the front, into main.
::testing::AssertionResult StartInFront(AppProcess& app, DWORD timeoutMs, HWND* main);
// Waits until the program's log says that the site's feed was read fresh.
::testing::AssertionResult WaitForFreshFeed(const AppProcess& app, DWORD timeoutMs);

// Where the slow reference site's start found its demo package in the catalogue: category tab,
// page (from 1) and row, as its fixture wrote them into the file. A file that is missing, or a
// row below the rows the grid shows without scrolling, fails.
struct CatalogueTarget {
  int tab = -1;
  int page = -1;
  int row = -1;
};
::testing::AssertionResult ReadCatalogueTarget(const char* file, CatalogueTarget* target);
// Opens "软件库" once its strip is filled, then the target's category tab, another page and the
// target's page again, each step waited for in the toolkit's log.
::testing::AssertionResult OpenCatalogueTarget(const AppProcess& app, HWND main, const CatalogueTarget& target);

// The fixture of a test that installs a demo package through the program: the package is not
// installed before (else the test would not know what it did) and is taken off again after;
// meanwhile the program's site settings name the reference site on the port.
class DemoInstallTest : public ::testing::Test {
 protected:
  DemoInstallTest(const wchar_t* demoKey, int sitePort) : m_demoKey(demoKey), m_site(sitePort) {}
  void SetUp() override;
  void TearDown() override;

  const wchar_t* m_demoKey = nullptr;  // its uninstall key
  SiteSettingsScope m_site;
};

// A window's text (through WM_GETTEXT, up to 1023 characters) and its class name.
std::wstring WindowText(HWND hwnd);
std::wstring ClassName(HWND hwnd);
// The first native edit child of the window: the main window's is the search box's, the only one
// outside dialogs.
HWND EditWindowOf(HWND parent);
// The search box's edit window, once a click has opened it (visible, the main window in front);
// null when none came in time.
HWND WaitForSearchBox(HWND main, DWORD timeoutMs);
// The native edit window that a skinned edit box shows while it has the focus, over the dialog's
// client point: the one a click there opened, not the one of the edit box before it, which may
// still be closing.
HWND EditWindowAt(HWND dialog, int x, int y);
// Clicks into the edit box at the client point and waits for its native window; null without.
HWND ClickIntoEdit(HWND dialog, int x, int y, DWORD timeoutMs);
// The visible window of the process that was not there before, and satisfies accept.
HWND WaitForNewWindow(AppProcess& app, const std::vector<HWND>& before, const std::function<bool(HWND)>& accept,
                      DWORD timeoutMs);
// Opens the main menu from the caption's menu button and clicks its item in row (30 px each):
// the dialog of that title, once its picture has settled. The menu is the new dialog-class window
// placed under the button (its bottom-left corner): a tooltip, or a window not yet placed, is not
// taken for it. A menu that does not open or a picture that does not settle is a test failure.
HWND OpenFromMenu(AppProcess& app, HWND main, int row, const wchar_t* dialogTitle, DWORD timeoutMs);

// The system's folder browser: its tree, walked with its window messages, and the status line
// where the settings dialog's callback shows the selected folder's path.
struct FolderBrowser {
  HWND window = nullptr;
  HWND tree = nullptr;
  std::vector<HWND> statics;

  // The status line's path; empty for an item without one (the computer, the desktop's entries).
  std::wstring Status() const;
  std::wstring Select(HTREEITEM item) const;
  HTREEITEM Next(HTREEITEM item, UINT relation) const;
  // Walks down from item towards target: into items whose path leads to it and into items
  // without a path. True once target is selected.
  bool SelectPath(HTREEITEM item, const std::wstring& target, int depth) const;
};
// The folder browser that opened since before; its window null when none came in time.
FolderBrowser FindFolderBrowser(AppProcess& app, const std::vector<HWND>& before, DWORD timeoutMs);

// The names in a folder that end with suffix (all of them for an empty suffix), each after a space.
std::wstring FolderListing(const std::wstring& folder, const std::wstring& suffix = L"");
// The line of the reference site's suggestions file (one JSON record a line) with that contact;
// empty when there is none.
std::string SuggestionLine(const std::wstring& file, const std::wstring& contact);
// Runs a command line to its end; false when it cannot start or does not end in time.
bool RunAndWait(std::wstring commandLine, DWORD timeoutMs);

// The installed programs of the current user: a key under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall by its name (VandrelDemo.Notepad...).
bool UninstallKeyExists(const wchar_t* name);
// A text value of the key; empty when it is missing.
std::wstring UninstallValue(const wchar_t* name, const wchar_t* value);
// Takes a demo package off again, whatever a test reached: its own quiet uninstaller (the key
// going is the sign that it is done), the key itself should that not do it, then the demos'
// common folder when it is empty.
void UninstallDemo(const wchar_t* name);

}  // namespace e2e
