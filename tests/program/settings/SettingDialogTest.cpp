// The settings dialog on the real skin: the folder shown, chosen with the folder browser (put in
// place by the test, which plays the browser's part and calls its callback), defaulted, saved,
// opened, refused when it cannot be stored, and the free-space hint.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "pages/DuiHandlerSetting.h"
#include "platform/toolkit/ControlBaseFont.h"
#include "platform/toolkit/DuiEdit.h"
#include "platform/toolkit/DuiText.h"
#include "src/OtherFun.h"
#include "tests/program/settings/DialogFixture.h"

using namespace settingstest;

namespace {

// The browser as the test plays it: what the dialog asked for, what the callback said, and the
// folder the user "picks" (empty: cancel).
struct Browser {
  std::wstring pick;
  int opened = 0;
  std::wstring title;
  UINT flags = 0;
  HWND owner = nullptr;
  std::vector<std::wstring> preselected;  // BFFM_SETSELECTIONW texts, one per opening
  std::vector<std::wstring> statusTexts;  // BFFM_SETSTATUSTEXTW texts
};
// The fakes are plain functions behind function pointers and have no object to write to, so what
// they see lands in these globals. SetUp resets them for each test; a test that loops over cases
// clears what it counts itself.
Browser g_browser;
std::vector<std::wstring> g_opened;
std::vector<std::wstring> g_messages;
std::vector<std::string> g_handedOver;

// Stands in for the browser's window: the dialog's callback sends its BFFM_ messages to the handle
// it is given, and they are recorded here. BFFM_SETSELECTIONW carries a path when wParam is
// nonzero and an item list when it is zero, so the other form is recorded as a marker that fails
// the comparison instead of being read as text.
LRESULT CALLBACK BrowserWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == BFFM_SETSELECTIONW) {
    g_browser.preselected.push_back(wParam && lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"<not a path>");
    return 0;
  }
  if (msg == BFFM_SETSTATUSTEXTW) {
    g_browser.statusTexts.push_back(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
    return 0;
  }
  // Window creation depends on this: WM_NCCREATE has to be answered with TRUE, which
  // DefWindowProcW does, or CreateWindowW would return null.
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Plays one run of SHBrowseForFolderW synchronously: it records the request, reports
// BFFM_INITIALIZED, then BFFM_SELCHANGED if there is a pick, and returns the item list or null. As
// with the real function, the returned list belongs to the caller. The callback is called without
// a check, so the dialog has to supply one.
PIDLIST_ABSOLUTE FakeBrowse(BROWSEINFOW* info) {
  ++g_browser.opened;
  g_browser.title = info->lpszTitle ? info->lpszTitle : L"";
  g_browser.flags = info->ulFlags;
  g_browser.owner = info->hwndOwner;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = BrowserWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SettingsTestBrowser";
  // From the second opening on this fails because the class exists already; the result is ignored,
  // since the class registered first has the same procedure.
  RegisterClassW(&wc);
  // A message-only window is not shown, yet it receives what is sent to its handle, which is all
  // the callback needs.
  HWND window = CreateWindowW(L"SettingsTestBrowser", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  info->lpfn(window, BFFM_INITIALIZED, 0, info->lParam);
  // ILCreateFromPathW gives null for a path that does not exist, so a missing folder ends like a
  // cancel: no BFFM_SELCHANGED and a null result.
  PIDLIST_ABSOLUTE item = g_browser.pick.empty() ? nullptr : ILCreateFromPathW(g_browser.pick.c_str());
  if (item) info->lpfn(window, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item), info->lParam);
  // The window has to live until both callbacks have run; the item list does not depend on it.
  DestroyWindow(window);
  return item;
}
void FakeOpenFolder(const wchar_t* folder) { g_opened.push_back(folder); }
// Joins caption and text with a bar, so that one comparison checks both, as in "提示|目录未创建。".
void FakeShowMessage(HWND, const wchar_t* text, const wchar_t* caption) {
  g_messages.push_back(std::wstring(caption) + L"|" + text);
}
// Filled by position: browse, open folder, show message. SetUp passes its address, so it is a
// constant that outlives every test.
const CDuiHandlerSetting::SystemCalls kFakes = {FakeBrowse, FakeOpenFolder, FakeShowMessage};
void RecordHandOver(const char* folder) { g_handedOver.push_back(folder); }

// Gives the empty text for a missing key or value, for a value that is not REG_SZ and for one that
// does not fit the 260 characters. SetRegistryDefault takes the empty text as "delete", so the
// pair can put back a value that was not there.
std::wstring RegistryDefault() {
  wchar_t value[MAX_PATH] = {};
  // Counted in bytes, not characters: 520 for 260 wide characters.
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\ZoVandrel", L"DownLoadPath", RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return L"";
  return value;
}

// Creates the key if needed and leaves it in place even when the value is deleted. The size
// written counts bytes with the terminating null: "D:\a\" has 5 characters, so (5 + 1) * 2 = 12
// bytes.
void SetRegistryDefault(const std::wstring& value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZoVandrel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (value.empty())
    RegDeleteValueW(key, L"DownLoadPath");
  else
    RegSetValueExW(key, L"DownLoadPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * 2));
  RegCloseKey(key);
}

// Puts the fakes, an absent Setting.xml and a default folder of its own under each test, and puts
// the machine's registry value back afterwards. The tests create handlers with new and do not
// delete them, because the toolkit keeps them and deletes them with itself.
class SettingDialog : public testing::Test {
 protected:
  void SetUp() override {
    g_browser = Browser();
    g_opened.clear();
    g_messages.clear();
    g_handedOver.clear();
    // This global outlives a dialog, so without the reset the first opening of a test could
    // preselect a folder left by an earlier test.
    g_SettingBrowseFolder.Empty();
    m_previousCalls = CDuiHandlerSetting::SetSystemCalls(&kFakes);
    m_previousHandOver = SetSaveDirHandOver(RecordHandOver);
    // Each test starts without the file; when there is none the call just fails, which does no
    // harm.
    DeleteFileW(SettingFilePath().c_str());
    // Has to be read before the test's own default is written below, or TearDown would put the
    // test's folder back as the user's.
    m_oldDefault = RegistryDefault();
    // Make returns the path without a closing backslash; it is added here because a default folder
    // carries one, as the generated "\SoftDownLoad\" does, and the tests compare the text exactly.
    m_default = m_temp.Make(L"默认下载") + L"\\";
    SetRegistryDefault(m_default);
  }
  // Runs before the members are destroyed, so the registry stops naming the temp folder before
  // that folder is removed.
  void TearDown() override {
    CDuiHandlerSetting::SetSystemCalls(m_previousCalls);
    SetSaveDirHandOver(m_previousHandOver);
    DeleteFileW(SettingFilePath().c_str());
    SetRegistryDefault(m_oldDefault);
  }
  // Prepares a stored folder through the program's own writer, then forgets the hand-overs, so
  // that a test counts those caused by the dialog alone.
  void Save(const std::wstring& folder) {
    WriteSettingDownLoadPath(folder.c_str());
    g_handedOver.clear();
  }
  // Returns a marker when the control is missing, so that the comparison fails with a readable
  // text instead of a null access.
  static std::wstring Shown(OpenDialog& d) {
    auto* edit = d.Find<CControlBaseFont>(L"edit.path");
    return edit ? std::wstring(edit->GetTitle().GetString()) : L"<no edit.path>";
  }
  static std::wstring Saved() { return ReadSettingDownLoadPath().GetString(); }

  // Declared first and therefore destroyed last: the toolkit and the handlers it keeps outlive the
  // other members.
  SkinToolkit m_toolkit;
  TempFolder m_temp;
  std::wstring m_oldDefault, m_default;
  const CDuiHandlerSetting::SystemCalls* m_previousCalls = nullptr;
  SaveDirHandOver m_previousHandOver = nullptr;
};

}  // namespace

// The box shows the stored text as it is, without checking that the folder exists; "Q:\gone"
// therefore comes back unchanged.
TEST_F(SettingDialog, OpeningShowsTheStoredFolder) {
  const std::wstring stored = m_temp.Make(L"软件 下载");
  struct Case {
    const char* what;
    bool withFile;
    std::wstring folder, shown;
  } cases[] = {
      {"a stored folder", true, stored, stored},
      {"a stored folder that no longer exists", true, L"Q:\\gone", L"Q:\\gone"},
      {"no Setting.xml: the empty text", false, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one SetUp, so the file of the case before has to go, or the last case would
    // still find a folder.
    DeleteFileW(SettingFilePath().c_str());
    if (c.withFile) Save(c.folder);
    auto* handler = new CDuiHandlerSetting;
    OpenDialog d(L"dlg_setting", handler);
    ASSERT_NE(d.dlg, nullptr);
    EXPECT_EQ(Shown(d), c.shown);
    // A folder read from storage is no pick: GetFolder stays empty until the user chooses one.
    EXPECT_TRUE(handler->GetFolder().IsEmpty());
  }
}

// A pick changes the box and GetFolder, while the file, the hand-over and "opendir" go on with the
// old folder until "button.sure".
TEST_F(SettingDialog, ChoosingShowsTheFolderAndSavesNothingUntilSure) {
  const std::wstring old = m_temp.Make(L"old");
  const std::wstring picked = m_temp.Make(L"新的 目录");
  Save(old);
  // The whole file is kept, so that a rewrite differing in anything but the folder would show as
  // well.
  const std::string before = ReadBytes(SettingFilePath());
  {
    auto* handler = new CDuiHandlerSetting;
    OpenDialog d(L"dlg_setting", handler);
    // Has to be set before the click, because the browser runs and returns inside it.
    g_browser.pick = picked;
    EXPECT_EQ(d.Click(handler, L"button.choose"), 1);
    EXPECT_EQ(g_browser.title, L"选择下载目录");
    // BIF_STATUSTEXT gives the browser the status line that the callback fills with
    // BFFM_SETSTATUSTEXTW; without it the status text checked below would have no place to appear.
    EXPECT_EQ(g_browser.flags, UINT(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_RETURNFSANCESTORS));
    EXPECT_EQ(g_browser.owner, d.dlg->m_hWnd) << "the browser is modal over the dialog";
    // FakeBrowse reports one selection change per pick, so one status text is due; the report of
    // BFFM_INITIALIZED must not add another.
    ASSERT_EQ(g_browser.statusTexts.size(), 1u);
    EXPECT_EQ(g_browser.statusTexts[0], picked) << "the browser's status shows the selected path";
    EXPECT_EQ(Shown(d), picked);
    EXPECT_EQ(std::wstring(handler->GetFolder().GetString()), picked);
    // "opendir" opens the saved folder, not the one shown.
    EXPECT_EQ(d.Click(handler, L"opendir"), 1);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], old);
    EXPECT_EQ(d.TakeCloseRequest(), -1);
    // Closed through the skin's cancel: nothing stored.
  }
  EXPECT_EQ(ReadBytes(SettingFilePath()), before);
  EXPECT_TRUE(g_handedOver.empty());
}

// Follows a folder all the way: picked, saved with "button.sure", handed over once, and read back.
TEST_F(SettingDialog, ChooseSaveAndReopenShowsTheFolder) {
  Save(m_temp.Make(L"old"));
  const std::wstring picked = m_temp.Make(L"下载到这里");
  {
    auto* handler = new CDuiHandlerSetting;
    OpenDialog d(L"dlg_setting", handler);
    g_browser.pick = picked;
    d.Click(handler, L"button.choose");
    EXPECT_EQ(d.Click(handler, L"button.sure"), 1);
    EXPECT_EQ(d.TakeCloseRequest(), IDOK);
  }
  EXPECT_EQ(Saved(), picked);
  ASSERT_EQ(g_handedOver.size(), 1u);
  // The hand-over takes a narrow string, so the expected text is the picked path converted to the
  // system's ANSI code page.
  EXPECT_EQ(g_handedOver[0], WideToMultiByteString(picked.c_str(), CP_ACP)) << "the download manager's folder";
  // A new handler has no pick of its own, so the folder it shows can come from the stored setting
  // alone.
  auto* handler = new CDuiHandlerSetting;
  OpenDialog d(L"dlg_setting", handler);
  EXPECT_EQ(Shown(d), picked);
}

// The empty pick is a cancel, and the second names a folder that was not created; FakeBrowse
// returns null for both.
TEST_F(SettingDialog, CancelledOrMissingPicksChangeNothing) {
  const std::wstring old = m_temp.Make(L"old");
  Save(old);
  auto* handler = new CDuiHandlerSetting;
  OpenDialog d(L"dlg_setting", handler);
  for (const std::wstring& pick : {std::wstring(), m_temp.Root() + L"\\not made"}) {
    g_browser.pick = pick;
    d.Click(handler, L"button.choose");
    EXPECT_EQ(Shown(d), old);
    EXPECT_TRUE(handler->GetFolder().IsEmpty());
  }
  // Proves that the browser did run for both picks, so the unchanged text is not the result of a
  // click that did nothing.
  EXPECT_EQ(g_browser.opened, 2);
  EXPECT_TRUE(g_messages.empty());
}

// The preselection follows the last folder taken by a pick or by "default_dir", not the stored
// one: "a" is stored from the start, yet the first opening preselects nothing.
TEST_F(SettingDialog, BrowserPreselectsAcrossOpenings) {
  const std::wstring a = m_temp.Make(L"甲"), b = m_temp.Make(L"乙");
  Save(a);
  {
    auto* handler = new CDuiHandlerSetting;
    OpenDialog d(L"dlg_setting", handler);
    g_browser.pick = a;
    d.Click(handler, L"button.choose");  // first of the process: nothing to preselect yet
    d.Click(handler, L"button.choose");  // the pick of this opening
    // Makes the third opening a cancel, so that it reports its preselection without replacing the
    // remembered folder.
    g_browser.pick.clear();
    d.Click(handler, L"default_dir");
    d.Click(handler, L"button.choose");  // the default folder taken in between
  }
  {
    auto* handler = new CDuiHandlerSetting;
    OpenDialog d(L"dlg_setting", handler);
    g_browser.pick = b;
    d.Click(handler, L"button.choose");  // a new opening: what the preselection last took
  }
  // One entry per opening: nothing, then "a" from the first pick, then the default taken by
  // "default_dir", then the default again, since the third opening was cancelled. The pick of "b"
  // comes after the fourth preselection and so does not appear.
  const std::vector<std::wstring> expected = {L"", a, m_default, m_default};
  EXPECT_EQ(g_browser.preselected, expected);
}

// "default_dir" differs from "button.choose" in that it stores and hands over the folder within
// the click, so closing without "button.sure" does not undo it.
TEST_F(SettingDialog, DefaultFolderIsWrittenAtOnceAndStays) {
  Save(m_temp.Make(L"old"));
  {
    auto* handler = new CDuiHandlerSetting;
    OpenDialog d(L"dlg_setting", handler);
    EXPECT_EQ(d.Click(handler, L"default_dir"), 1);
    EXPECT_EQ(Shown(d), m_default);
    EXPECT_EQ(Saved(), m_default) << "saved before the dialog closes";
    ASSERT_EQ(g_handedOver.size(), 1u);
    EXPECT_EQ(d.TakeCloseRequest(), -1) << "the dialog stays open";
  }
  // Cancelled afterwards: the default stays.
  EXPECT_EQ(Saved(), m_default);
  EXPECT_EQ(RegistryDefault(), m_default) << "a stored default is used as it is";
}

TEST_F(SettingDialog, DefaultFolderIsChosenAndStoredWhenTheRegistryHasNone) {
  // The empty text deletes the value SetUp wrote, so the click finds no default and has to make
  // one.
  SetRegistryDefault(L"");
  auto* handler = new CDuiHandlerSetting;
  OpenDialog d(L"dlg_setting", handler);
  d.Click(handler, L"default_dir");
  const std::wstring stored = RegistryDefault();
  // Stops here on an empty text, because the next line subtracts 14 from the size and would wrap
  // round.
  ASSERT_FALSE(stored.empty());
  // The ending has 14 characters, 12 for SoftDownLoad and one for each backslash. In
  // "D:\SoftDownLoad\", 16 characters long, the comparison starts at position 2, after the drive.
  EXPECT_EQ(stored.substr(stored.size() - 14), L"\\SoftDownLoad\\") << "a drive root followed by SoftDownLoad";
  EXPECT_EQ(Shown(d), stored);
  EXPECT_EQ(Saved(), stored);
  EXPECT_TRUE(CheckPathKind(stored.c_str(), 1)) << "the folder is created";
}

// A folder that is missing and an empty setting end the same way: nothing is opened and one
// message is shown. The click counts as handled in all three cases, hence the 1.
TEST_F(SettingDialog, OpenDirOpensTheSavedFolderOrSaysItIsMissing) {
  const std::wstring saved = m_temp.Make(L"打开我");
  struct Case {
    const char* what;
    std::wstring folder;
    bool opened;
  } cases[] = {
      {"an existing folder", saved, true},
      {"a folder that does not exist", m_temp.Root() + L"\\没有", false},
      {"an empty folder", L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both lists have to be emptied for each case, since the counts below expect one entry from
    // this click.
    g_opened.clear();
    g_messages.clear();
    Save(c.folder);
    auto* handler = new CDuiHandlerSetting;
    OpenDialog d(L"dlg_setting", handler);
    EXPECT_EQ(d.Click(handler, L"opendir"), 1);
    if (c.opened) {
      ASSERT_EQ(g_opened.size(), 1u);
      EXPECT_EQ(g_opened[0], c.folder);
      EXPECT_TRUE(g_messages.empty());
    } else {
      EXPECT_TRUE(g_opened.empty());
      ASSERT_EQ(g_messages.size(), 1u);
      EXPECT_EQ(g_messages[0], L"提示|目录未创建。");
    }
  }
}

// An empty box is a valid setting: it is written, handed over as an empty string, and the dialog
// closes with IDOK.
TEST_F(SettingDialog, EmptySaveStoresTheEmptyText) {
  Save(m_temp.Make(L"old"));
  auto* handler = new CDuiHandlerSetting;
  OpenDialog d(L"dlg_setting", handler);
  // Changes the control directly, as typing would, so "button.sure" is shown to save the box's
  // text and not just a pick.
  d.Find<CControlBaseFont>(L"edit.path")->SetTitle(L"");
  EXPECT_EQ(d.Click(handler, L"button.sure"), 1);
  EXPECT_EQ(d.TakeCloseRequest(), IDOK);
  // Compared byte for byte, line ends included: the empty folder is a self-closing element, and
  // the element itself must not be dropped.
  EXPECT_EQ(ReadBytes(SettingFilePath()),
            "<?xml version='1.0' encoding='UTF-8'?>\r\n<!--Setting-->\r\n<Root>\r\n\t<DownLoadPath/>\r\n</Root>\r\n");
  EXPECT_EQ(Saved(), L"");
  ASSERT_EQ(g_handedOver.size(), 1u);
  EXPECT_EQ(g_handedOver[0], "");
}

// Both ways into the box are tried with each folder: the browser, whose pick is turned down at
// once, and typing, which is turned down at "button.sure". Neither may touch the file or hand
// anything over.
TEST_F(SettingDialog, FoldersThatCannotBeStoredAreRefusedAndTheOldOneStays) {
  const std::wstring old = m_temp.Make(L"old");
  // 40 characters of three UTF-8 bytes each per level: two levels pass 259 bytes, but stay far
  // below 260 characters.
  const std::wstring level(40, L'长');
  // The two levels alone take 120 + 1 + 120 = 241 bytes in UTF-8 but 81 characters. Under a root
  // of 40 ASCII characters and a separator that makes 282 bytes, past the limit of 259, and 122
  // characters.
  const std::wstring tooLong = m_temp.Make(level + L"\\" + level);
  const std::wstring notAnsi = m_temp.Make(L"ดาวน์โหลด");  // Thai: not in code page 936
  struct Case {
    const char* what;
    std::wstring folder;
    const wchar_t* reason;
  } cases[] = {
      {"too long for Setting.xml", tooLong, L"目录路径太长"},
      {"outside the ANSI code page", notAnsi, L"无法表示的字符"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the folder FakeBrowse would return null, and the case would look like a cancelled
    // pick with no message to check.
    ASSERT_TRUE(CheckPathKind(c.folder.c_str(), 1)) << "the test's folder exists";
    // Also empties the hand-overs, which the check for none at the end of the case relies on.
    Save(old);
    const std::string before = ReadBytes(SettingFilePath());
    g_messages.clear();
    auto* handler = new CDuiHandlerSetting;
    OpenDialog d(L"dlg_setting", handler);
    g_browser.pick = c.folder;
    d.Click(handler, L"button.choose");
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find(c.reason), std::wstring::npos) << Utf8(g_messages[0]);
    EXPECT_NE(g_messages[0].find(L"下载目录未更改"), std::wstring::npos);
    EXPECT_EQ(Shown(d), old);
    EXPECT_TRUE(handler->GetFolder().IsEmpty());
    // The same text typed into the box is not saved either, and the dialog stays open.
    d.Find<CControlBaseFont>(L"edit.path")->SetTitle(c.folder.c_str());
    d.Click(handler, L"button.sure");
    EXPECT_EQ(d.TakeCloseRequest(), -1);
    EXPECT_EQ(ReadBytes(SettingFilePath()), before);
    EXPECT_TRUE(g_handedOver.empty());
    // One message came from the pick and one from the attempt to save.
    EXPECT_EQ(g_messages.size(), 2u);
  }
}

// The cases sit on the edges: 5.0 is still in the middle range and 1.0 in the lowest, so both
// limits need more than their number. At 1.0 and below the amount is given in M, 1.0 * 1024 =
// 1024.00.
TEST_F(SettingDialog, FreeSpaceHintAfterAPick) {
  struct Case {
    double gigabytes;
    const wchar_t* text;
  } cases[] = {
      {120.5, L"<f 1>可用空间： <c #00c000><f 3>120.50 G</f></c>  空间充足，适合安装</f>"},
      {5.0, L"<f 1>可用空间： <c #808000><f 3>5.00 G</f></c>  空间不足，建议更换</f>"},
      {1.25, L"<f 1>可用空间： <c #808000><f 3>1.25 G</f></c>  空间不足，建议更换</f>"},
      {1.0, L"<f 1>可用空间： <c #ff0000><f 3>1024.00 M</f></c>  空间太小，不适合安装</f>"},
      {0.0, L"<f 1>可用空间： <c #ff0000><f 3>0.00 M</f></c>  空间太小，不适合安装</f>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::wstring(CDuiHandlerSetting::FreeSpaceHintText(c.gigabytes).GetString()), c.text) << c.gigabytes;
  // A network path has no drive to ask, and 0.0 puts it in the lowest range of the hint.
  EXPECT_EQ(CDuiHandlerSetting::FreeGigabytesOfFolderDrive(L"\\\\server\\share\\dl"), 0.0) << "no drive letter";

  const std::wstring picked = m_temp.Make(L"空间");
  auto* handler = new CDuiHandlerSetting;
  OpenDialog d(L"dlg_setting", handler);
  auto* hint = d.Find<CControlBaseFont>(L"text.freespace");
  ASSERT_NE(hint, nullptr) << "the skin's hint under the folder";
  EXPECT_TRUE(hint->GetTitle().IsEmpty()) << "no hint before a pick";
  g_browser.pick = picked;
  d.Click(handler, L"button.choose");
  const double free = CDuiHandlerSetting::FreeGigabytesOfFolderDrive(picked.c_str());
  EXPECT_GT(free, 0.0);
  EXPECT_EQ(std::wstring(hint->GetTitle().GetString()),
            std::wstring(CDuiHandlerSetting::FreeSpaceHintText(free).GetString()));

  // Drawn as mark-up: the number in its colour, no tag on the screen (tags would be #333333).
  const COLORREF expected = free > 5 ? RGB(0x00, 0xC0, 0x00) : free > 1 ? RGB(0x80, 0x80, 0x00) : RGB(0xFF, 0, 0);
  HDC dc = d.dlg->RenderToBackBuffer();
  ASSERT_NE(dc, nullptr);
  CRect rc = hint->GetRect();
  int coloured = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      // Letter edges are blended with the background, so each channel may differ by up to 39. Text
      // in #333333 still cannot count: its channels are 51, which is 141 from the green's 192, 77
      // from the olive's 128 and 204 from the red's 255.
      if (abs(GetRValue(c) - GetRValue(expected)) < 40 && abs(GetGValue(c) - GetGValue(expected)) < 40 &&
          abs(GetBValue(c) - GetBValue(expected)) < 40)
        ++coloured;
    }
  EXPECT_GT(coloured, 20) << "the free space is drawn in its colour";
}

// Needs neither toolkit nor dialog, since ParseMarkup works on the text alone. Closing a tag
// brings back the enclosing font or colour, so "out" returns to font 1 after the inner font 3.
// Unknown tags and closing tags without an opening stay as text, an unclosed tag holds to the end,
// and an empty text gives no run.
TEST(TextMarkup, RunsWithTheirFontsAndColours) {
  struct Case {
    const wchar_t* markup;
    std::vector<std::wstring> runs;  // text|font|colour as RRGGBB (empty: the control's)
  } cases[] = {
      {L"<f 1>可用空间： <c #00c000><f 3>12.50 G</f></c>  空间充足</f>",
       {L"可用空间： |1|", L"12.50 G|3|00C000", L"  空间充足|1|"}},
      {L"plain", {L"plain||"}},
      {L"a < b <x> </c> </f>", {L"a < b <x> </c> </f>||"}},
      {L"<c #FF0000>red</c>back", {L"red||FF0000", L"back||"}},
      {L"<f 1><f 3>in</f>out</f>", {L"in|3|", L"out|1|"}},
      {L"<c #ff0000>unclosed", {L"unclosed||FF0000"}},
      {L"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> runs;
    for (const CDuiText::MarkupRun& run : CDuiText::ParseMarkup(c.markup)) {
      wchar_t colour[8] = {};
      // A colour of 0 means that the run has none of its own and leaves the field empty. The mask
      // keeps six digits, which fit the buffer of 8 with the terminating null; they print in the
      // order of the mark-up, so #00c000 becomes 00C000.
      if (run.color) swprintf(colour, 8, L"%06X", static_cast<unsigned>(run.color & 0xFFFFFF));
      runs.push_back(std::wstring(run.text.GetString()) + L"|" + run.font.GetString() + L"|" + colour);
    }
    EXPECT_EQ(runs, c.runs) << Utf8(c.markup);
  }
}

// The handler needs both the right event and the name of one of its buttons: pressing down or
// moving over a button gives 0, and so does a release on the edit box.
TEST_F(SettingDialog, OnlyClicksOfItsButtonsAreTaken) {
  auto* handler = new CDuiHandlerSetting;
  OpenDialog d(L"dlg_setting", handler);
  EXPECT_EQ(handler->OnDuiMessage(1, L"button.sure", MSG_BUTTON_DOWN, 0, 0), 0);
  EXPECT_EQ(handler->OnDuiMessage(1, L"button.choose", MSG_MOUSE_MOVE, 0, 0), 0);
  EXPECT_EQ(handler->OnDuiMessage(1, L"edit.path", MSG_BUTTON_UP, 0, 0), 0);
  EXPECT_EQ(g_browser.opened, 0);
  EXPECT_EQ(d.TakeCloseRequest(), -1);
  auto* edit = d.Find<CDuiEdit>(L"edit.path");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetMaxChar(), 259) << "typing stops at what Setting.xml can hold";
}

// The read-only file makes the write fail while reading still works, so Saved can show that the
// old folder survived.
TEST_F(SettingDialog, ASaveThatCannotBeWrittenSaysSoAndKeepsTheDialog) {
  const std::wstring old = m_temp.Make(L"old");
  const std::wstring picked = m_temp.Make(L"新");
  Save(old);
  // Has to follow Save, which could not write the file otherwise.
  SetFileAttributesW(SettingFilePath().c_str(), FILE_ATTRIBUTE_READONLY);
  auto* handler = new CDuiHandlerSetting;
  OpenDialog d(L"dlg_setting", handler);
  g_browser.pick = picked;
  d.Click(handler, L"button.choose");
  EXPECT_EQ(d.Click(handler, L"button.sure"), 1);
  EXPECT_EQ(d.TakeCloseRequest(), -1) << "the dialog stays open";
  // The pick added no message, because choosing does not write; this one comes from "button.sure".
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find(L"保存失败"), std::wstring::npos) << Utf8(g_messages[0]);
  EXPECT_EQ(Saved(), old);
  d.Click(handler, L"default_dir");
  EXPECT_EQ(g_messages.size(), 2u) << "the default folder's save fails the same way";
  // DeleteFileW refuses a read-only file, so without this TearDown would leave it behind for the
  // next test.
  SetFileAttributesW(SettingFilePath().c_str(), FILE_ATTRIBUTE_NORMAL);
}
