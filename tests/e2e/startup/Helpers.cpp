// The end-to-end tests' shared helpers around the program that AppRunner runs.
#include "tests/e2e/startup/Helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <fstream>

#include "tests/e2e/startup/Places.h"

namespace e2e {

namespace {

// Ends in a backslash so that a key name can be appended directly. The functions below open it
// under HKEY_CURRENT_USER, so an entry for the whole machine is not seen.
constexpr const wchar_t* kUninstallRoot = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::wstring UninstallKeyPath(const wchar_t* name) { return std::wstring(kUninstallRoot) + name; }

}  // namespace

// The area is half-open, and its right and bottom edges are clipped to the capture. Its left and
// top must not be negative, since they go into Capture::At unchecked.
int CountNear(const Capture& capture, const RECT& area, DWORD rgb, int tolerance) {
  int n = 0;
  for (int y = area.top; y < area.bottom && y < capture.height; ++y)
    for (int x = area.left; x < area.right && x < capture.width; ++x)
      if (ColourNear(capture.At(x, y), rgb, tolerance)) ++n;
  return n;
}

int BluePixels(const Capture& capture, const RECT& area) { return CountNear(capture, area, kSetupBlue, 40); }

// Looks at a single line of pixels, 3 below the row's top, from x = 60 up to right. The result is
// at most right - 60, for example 440 for right = 500.
int BandPixels(const Capture& capture, int rowTop, int right) {
  return CountNear(capture, RECT{60, rowTop + 3, right, rowTop + 4}, 0xCDFFCD, 12);
}

// Finds buttons by colour in a strip along the right edge: it marks lines with enough matching
// pixels, joins neighbouring lines into blocks and keeps the blocks tall enough. The rectangles
// come top to bottom, and their right and bottom are the last matching positions, not one past
// them.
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
    // The matching pixels need not be adjacent, so a label drawn across the button does not break
    // its line as long as 30 of them remain.
    if (n < 30) continue;
    if (!found.empty() && y <= found.back().bottom + 2) {
      found.back().bottom = y;
      continue;
    }
    // Left and right are taken from the block's first line and not widened later, so rounded
    // corners make the rectangle slightly narrower than the button.
    found.push_back(RECT{first, y, last, y});
  }
  std::vector<RECT> buttons;
  // A height difference of 12 means 13 lines, for example 200 to 212. Thinner blocks are dropped.
  for (const RECT& r : found)
    if (r.bottom - r.top >= 12) buttons.push_back(r);
  return buttons;
}

std::string Hex(DWORD colour) {
  char text[16];
  snprintf(text, sizeof(text), "%06lx", static_cast<unsigned long>(colour));
  return text;
}

// Reads the whole log again on each call. To detect a new event, take the count before the action
// and wait for a higher one, as OpenCatalogueTarget does with the page buttons.
size_t ToolkitLogCount(const AppProcess& app, const char* part) { return CountOccurrences(app.ToolkitLog(), part); }

::testing::AssertionResult StartInFront(AppProcess& app, DWORD timeoutMs, HWND* main) {
  if (!app.Start()) return ::testing::AssertionFailure() << "the program did not start";
  *main = app.WaitForMainWindow(timeoutMs);
  if (!*main) return ::testing::AssertionFailure() << "no main window";
  // Typed keys go to the foreground window and captures are read from the screen, so the tests
  // need the program in front.
  SetForegroundWindow(*main);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult WaitForFreshFeed(const AppProcess& app, DWORD timeoutMs) {
  if (WaitFor([&] { return CountOccurrences(app.ProgramLog(), "fresh feed:") > 0; }, timeoutMs))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the site's feed was not loaded";
}

::testing::AssertionResult ReadCatalogueTarget(const char* file, CatalogueTarget* target) {
  // If the file cannot be opened, the reads leave the target as the caller set it up. Its tab must
  // therefore start out negative for the check below to notice.
  std::ifstream in(file);
  in >> target->tab >> target->page >> target->row;
  if (target->tab < 0) return ::testing::AssertionFailure() << "no target file from the site fixture";
  // Rows count from 0, so 0 to 7 are accepted.
  if (target->row >= 8)
    return ::testing::AssertionFailure() << "the package lies below the rows the grid shows without scrolling: row "
                                         << target->row;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult OpenCatalogueTarget(const AppProcess& app, HWND main, const CatalogueTarget& target) {
  if (!WaitFor([&] { return ToolkitLogCount(app, "name=tabctrl.controls, msg=1, wParam=0") > 0; }, 30000))
    return ::testing::AssertionFailure() << "the catalogue strip was not filled";
  // The site's own feed, which names the padded installer, replaces the offline copy first.
  ::testing::AssertionResult feed = WaitForFreshFeed(app, 30000);
  if (!feed) return feed;
  ClickAway(main, MainTab(1));  // "软件库"
  // Tab 0 needs no click: the wait at the top has already seen its selection in the log.
  if (target.tab != 0) {
    ClickAway(main, CategoryTab(target.tab));
    std::string selected = "name=tabctrl.controls, msg=1, wParam=" + std::to_string(target.tab);
    if (!WaitFor([&] { return ToolkitLogCount(app, selected.c_str()) > 0; }, 10000))
      return ::testing::AssertionFailure() << "category tab " << target.tab << " not selected";
  }
  // Through another page and back to the package's.
  for (int k : {target.page == 1 ? 2 : 1, target.page}) {
    // The commas around the name keep page 1 from matching page 11. For a package on page 3 the
    // loop presses 1 and then 3; for page 1 it presses 2 and then 1.
    std::string name = ", name=" + std::to_string(k) + ", msg=9";
    // The same button may have been logged earlier, so the count has to rise above its value from
    // before the click.
    size_t before = ToolkitLogCount(app, name.c_str());
    ClickAway(main, PageButton(k));
    if (!WaitFor([&] { return ToolkitLogCount(app, name.c_str()) > before; }, 10000))
      return ::testing::AssertionFailure() << "page button " << k;
  }
  return ::testing::AssertionSuccess();
}

// A failed assertion here skips the test body, but GoogleTest still calls TearDown, so a demo
// found installed is removed after the failure is reported.
void DemoInstallTest::SetUp() {
  ASSERT_FALSE(UninstallKeyExists(m_demoKey)) << "the demo is installed already; the test would not know what it did";
}

void DemoInstallTest::TearDown() { UninstallDemo(m_demoKey); }

// Parks the pointer in the screen's corner so that no hover colour disturbs a later capture. The
// pause comes first to let the program handle the click while the pointer is still over the
// target.
void ClickAway(HWND hwnd, POINT pt) {
  ClickClientPoint(hwnd, pt.x, pt.y);
  Sleep(100);
  SetCursorPos(0, 0);
}

// The child's rectangle is in screen coordinates. Its centre is converted to the parent's client
// area because ClickClientPoint converts it back from there.
void ClickChild(HWND parent, HWND child) {
  RECT rc{};
  GetWindowRect(child, &rc);
  POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ScreenToClient(parent, &centre);
  ClickClientPoint(parent, centre.x, centre.y);
}

// Sends each UTF-16 unit as a Unicode key event, so Chinese text needs neither a matching keyboard
// layout nor an input method. The text goes to whichever window has the focus, so click into the
// edit first.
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

void PressEnter() {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

::testing::AssertionResult TypeInto(HWND edit, const std::wstring& text, DWORD timeoutMs) {
  TypeText(text);
  // Compares the complete content, so the edit must be empty beforehand. WindowText reads at most
  // 1023 characters, and a longer text would never match.
  if (WaitFor([&] { return WindowText(edit) == text; }, timeoutMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the edit window holds \"" << ToUtf8(WindowText(edit)) << "\"";
}

std::wstring WindowText(HWND hwnd) {
  wchar_t text[1024] = {};
  // GetWindowTextW does not fetch the text of a control in another process, but WM_GETTEXT does.
  // The time limit keeps a hung program from blocking the test; the result is then normally empty.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// Looks at direct children and returns the first match, visible or not; callers that care about
// visibility check it themselves.
HWND EditWindowOf(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (_wcsicmp(ClassName(child).c_str(), L"Edit") == 0) return child;
  return nullptr;
}

HWND WaitForSearchBox(HWND main, DWORD timeoutMs) {
  HWND edit = nullptr;
  const bool open = WaitFor(
      [&] {
        edit = EditWindowOf(main);
        return edit && IsWindowVisible(edit) && GetForegroundWindow() == main;
      },
      timeoutMs);
  // The edit may have been found while still hidden or while another window was in front, so it is
  // handed out just when the full condition held.
  return open ? edit : nullptr;
}

// The point is converted to screen coordinates because GetWindowRect delivers those. Hidden edits
// are passed over even if they cover the point.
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

HWND ClickIntoEdit(HWND dialog, int x, int y, DWORD timeoutMs) {
  ClickClientPoint(dialog, x, y);
  HWND edit = nullptr;
  // The edit window may appear only in response to the click, so it is looked for repeatedly
  // afterwards.
  WaitFor([&] { return (edit = EditWindowAt(dialog, x, y)) != nullptr; }, timeoutMs);
  return edit;
}

// The before list must be taken ahead of the action that opens the window, otherwise the new
// window counts as old. The accept test runs again on each poll, so a window may get its title or
// children after it becomes visible. If several qualify, the last one listed wins.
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

HWND OpenFromMenu(AppProcess& app, HWND main, int row, const wchar_t* dialogTitle, DWORD timeoutMs) {
  std::vector<HWND> before = app.VisibleWindows();
  RECT rc{};
  GetClientRect(main, &rc);
  ClickClientPoint(main, rc.right - 81, 13);
  // The menu is recognised by its place: its top left corner must lie exactly on this point. In a
  // client area 900 wide the click goes to (819, 13) and the corner is expected at (804, 26).
  POINT under{rc.right - 96, 26};
  ClientToScreen(main, &under);
  HWND menu = WaitForNewWindow(
      app, before,
      [&](HWND w) {
        RECT wr{};
        GetWindowRect(w, &wr);
        return ClassName(w) == L"#32770" && wr.left == under.x && wr.top == under.y;
      },
      timeoutMs);
  if (!menu) {
    ADD_FAILURE() << "no menu opened under the menu button";
    return nullptr;
  }
  // Menu rows are 30 pixels high and count from 0; row 1 is clicked in its middle at y = 45.
  ClickClientPoint(menu, 40, row * 30 + 15);
  // The list from before the menu click still serves here. The menu is new by that list too, but
  // the title tells the dialog apart.
  HWND dialog = WaitForNewWindow(
      app, before, [&](HWND w) { return WindowText(w) == dialogTitle; }, timeoutMs);
  // A picture that does not settle marks the test as failed but still returns the dialog, so the
  // test can go on.
  if (dialog && !WaitForSettledCapture(dialog, timeoutMs)) ADD_FAILURE() << "the dialog's picture did not settle";
  return dialog;
}

// Returns the first label whose text is not the fixed prompt, even if that text is empty.
// SelectPath reads it as the path of the selected item.
std::wstring FolderBrowser::Status() const {
  for (HWND s : statics) {
    std::wstring text = WindowText(s);
    if (text != L"选择下载目录") return text;
  }
  return L"";
}

std::wstring FolderBrowser::Select(HTREEITEM item) const {
  // SendMessageW returns after the tree has handled the selection, so the status is read
  // afterwards. The message carries just a handle, no pointer, and so works across processes.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  return Status();
}

HTREEITEM FolderBrowser::Next(HTREEITEM item, UINT relation) const {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// Searches depth first and leaves the target selected on success. It descends into items that show
// no path and into folders that lead to the target; the depth limit ends a walk that would go too
// deep.
bool FolderBrowser::SelectPath(HTREEITEM item, const std::wstring& target, int depth) const {
  if (depth > 12) return false;
  // A tree may fill in an item's children only when it is expanded, so this comes before asking
  // for the first child.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  for (HTREEITEM child = Next(item, TVGN_CHILD); child; child = Next(child, TVGN_NEXT)) {
    std::wstring path = Select(child);
    if (_wcsicmp(path.c_str(), target.c_str()) == 0) return true;
    std::wstring prefix = path;
    // The closing backslash keeps siblings apart: for the target C:\apps\x, the folder C:\app
    // becomes "C:\app\" and does not lead there, while C:\apps does. A drive root such as "C:\"
    // already has one.
    if (!prefix.empty() && prefix.back() != L'\\') prefix += L'\\';
    bool leads = !path.empty() && _wcsnicmp(target.c_str(), prefix.c_str(), prefix.size()) == 0;
    if ((path.empty() || leads) && SelectPath(child, target, depth + 1)) return true;
  }
  return false;
}

FolderBrowser FindFolderBrowser(AppProcess& app, const std::vector<HWND>& before, DWORD timeoutMs) {
  FolderBrowser browser;
  // The window counts as the browser once it has a tree view as a direct child, so the tree exists
  // by the time it is fetched below.
  browser.window = WaitForNewWindow(
      app, before, [](HWND w) { return FindWindowExW(w, nullptr, WC_TREEVIEWW, nullptr) != nullptr; }, timeoutMs);
  if (!browser.window) return browser;
  browser.tree = FindWindowExW(browser.window, nullptr, WC_TREEVIEWW, nullptr);
  for (HWND child = GetWindow(browser.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (_wcsicmp(ClassName(child).c_str(), L"Static") == 0) browser.statics.push_back(child);
  return browser;
}

std::wstring FolderListing(const std::wstring& folder, const std::wstring& suffix) {
  std::wstring names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    // The size test comes first because the subtraction would wrap round for a name shorter than
    // the suffix. Case matters in the comparison.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names += L" " + name;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

std::string SuggestionLine(const std::wstring& file, const std::wstring& contact) {
  const std::string text = ReadFileUtf8(file);
  // The closing quote is part of the search, so a contact "QQ12x3" does not match "QQ12x34".
  const size_t at = text.find("\"contact\": \"" + ToUtf8(contact) + "\"");
  if (at == std::string::npos) return std::string();
  size_t start = text.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  // If the last line has no line break, find gives npos; the length is then still larger than what
  // remains, and substr stops at the end of the text.
  return text.substr(start, text.find('\n', at) - start);
}

// Takes the command line by value because CreateProcessW may modify it. True means the process
// ended in time, whatever its exit code; after a timeout it is left running.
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

bool UninstallKeyExists(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, UninstallKeyPath(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::wstring UninstallValue(const wchar_t* name, const wchar_t* value) {
  wchar_t text[1024] = {};
  // Holds back one character of the zeroed buffer. A missing value, another type or a text that
  // does not fit gives an empty result.
  DWORD size = sizeof(text) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, UninstallKeyPath(name).c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS)
    return std::wstring();
  return text;
}

void UninstallDemo(const wchar_t* name) {
  if (!UninstallKeyExists(name)) return;
  // Both values are read before the uninstaller runs, because they disappear together with the
  // key.
  const std::wstring location = UninstallValue(name, L"InstallLocation");
  const std::wstring command = UninstallValue(name, L"QuietUninstallString");
  if (!command.empty()) {
    // The uninstaller may go on from a copy of itself: the key is the sign that it is done.
    RunAndWait(command, 30000);
    WaitFor([&] { return !UninstallKeyExists(name); }, 30000);
  }
  // Reached with the key still present if there was no command or it did not finish in time.
  // Deleting the key lets the next test's SetUp pass.
  if (UninstallKeyExists(name)) RegDeleteTreeW(HKEY_CURRENT_USER, UninstallKeyPath(name).c_str());
  const size_t slash = location.find_last_of(L'\\');
  // Tries the parent of the install folder: for C:\a\b that is C:\a. RemoveDirectoryW removes
  // empty folders only, so a parent with other content stays.
  if (slash != std::wstring::npos) RemoveDirectoryW(location.substr(0, slash).c_str());
}

}  // namespace e2e
