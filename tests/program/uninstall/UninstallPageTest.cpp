// The uninstall page over the skin's own "tab.uninstall" and its tab template, with this
// folder's Vandrel_Fun.dll: the first tab from the installed programs, the category tabs from
// installed packages (twenty at most), the rows' texts, icons and score bands, the pressed
// row's key handed over, and the refills on reselection and when an uninstall has ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <pugixml.hpp>
#include <string>
#include <type_traits>

#include "TestSkin.h"
#include "controls/ControlClassRegistration.h"
#include "controls/GridRowFields.h"
#include "pages/DuiHandlerDuiUninstall.h"
#include "pages/RowControls.h"
#include "platform/Companion.h"
#include "platform/toolkit/ControlBaseFont.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"
#include "platform/toolkit/DuiVision.h"
#include "src/OtherFun.h"
#include "tests/program/downloads/SkinPage.h"

namespace {

// The companion's test exports as function pointers, null until they are found in the library. The
// calling convention has to be that of the exports, or a 32-bit call would leave the stack
// unbalanced.
struct FakeCompanion {
  void(__cdecl* Reset)() = nullptr;
  void(__cdecl* AddInstalled)(const InstalledSoftRecord*) = nullptr;
  void(__cdecl* AddPackage)(const SoftRecord*) = nullptr;
  void(__cdecl* SetReported)(int) = nullptr;
  int(__cdecl* QueryCount)() = nullptr;
  void(__cdecl* LastQuery)(SoftQuery*) = nullptr;
  int(__cdecl* Uninstalls)(int*, int*) = nullptr;
  BOOL(__cdecl* CompleteUninstall)() = nullptr;
};

// Resolved once, on first use. InstallProgramControls comes before any dialog is built from the
// skin. GetModuleHandleW does not load anything, so the library must already be in the process
// through CompanionLibrary::Get; that way the tests and the page reach the same module and the
// same lists inside it. If it is absent, the pointers stay null and SetUp stops the test.
FakeCompanion& Fake() {
  static FakeCompanion fake;
  static bool ready = false;
  if (!ready) {
    ready = true;
    InstallProgramControls();
    CompanionLibrary::Get();  // the page's own loading of the library beside the executable
    if (HMODULE module = GetModuleHandleW(L"Vandrel_Fun.dll")) {
      // One lambda serves all the signatures: fn is a reference to the pointer, so the reference
      // is stripped from its type to get the type to cast to.
      auto get = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
            reinterpret_cast<void*>(GetProcAddress(module, name)));
      };
      get(fake.Reset, "FakeReset");
      get(fake.AddInstalled, "FakeAddInstalled");
      get(fake.AddPackage, "FakeAddPackage");
      get(fake.SetReported, "FakeSetReported");
      get(fake.QueryCount, "FakeQueryCount");
      get(fake.LastQuery, "FakeLastQuery");
      get(fake.Uninstalls, "FakeUninstalls");
      get(fake.CompleteUninstall, "FakeCompleteUninstall");
    }
  }
  return fake;
}

// The folder comes without a trailing separator; callers add it with the rest of the path.
std::wstring ExeFolder() {
  wchar_t dir[MAX_PATH] = {};
  GetModuleDir(dir);
  return dir;
}

// The record starts zeroed, and lstrcpynW counts the terminator in its limit, so a name is cut at
// 295 characters. The library stores a copy, which is why a local record is enough.
void AddInstalled(int key, const wchar_t* name, const wchar_t* secondLine, const wchar_t* icon) {
  InstalledSoftRecord r{};
  r.packageKey = key;
  lstrcpynW(r.name, name, 296);
  lstrcpynW(r.secondLine, secondLine, 908);
  lstrcpynW(r.iconPath, icon, 524);
  Fake().AddInstalled(&r);
}

// The software id is kept 1000 away from the key, so a row that stored the wrong one of the two is
// noticed: key 5 would read as 1005.
void AddPackage(int key, const wchar_t* name, int score, int64_t size, const wchar_t* icon) {
  SoftRecord r{};
  r.packageKey = key;
  r.softId = key + 1000;
  r.score = score;
  r.size = size;
  lstrcpynW(r.name, name, 680);
  lstrcpynW(r.description, (std::wstring(L"说明 ") + name).c_str(), 1024);
  lstrcpynW(r.iconPath, icon, 520);
  Fake().AddPackage(&r);
}

// Each test gets a new toolkit, dialog and handler and an emptied companion. Tests build the strip
// and select a tab, which makes the handler query the library and fill the grid, and then read the
// grid through the helpers below.
class UninstallPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // This comes before Reset, since calling through the pointers would crash if the library was
    // not found.
    ASSERT_NE(Fake().CompleteUninstall, nullptr) << "the tests' companion library is not beside the test";
    Fake().Reset();
    // The order matters: the dialog is made with the toolkit in place, and the handler knows its
    // dialog and is registered for the tab before OnInit runs.
    toolkit = new testskin::ToolkitFixture("<root/>");
    dlg = skinpage::MakePageDialog(VANDREL_SKIN_MAIN_XML, "tab.uninstall");
    ASSERT_NE(dlg, nullptr) << "no tab.uninstall in " << VANDREL_SKIN_MAIN_XML;
    handler = new CDuiHandlerDuiUninstall;
    handler->SetDialog(dlg);
    DuiSystem::RegisterHandler(dlg, handler, L"tab.uninstall", FALSE);
    handler->OnInit();
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped early, so there may be no dialog. It is removed while
    // the toolkit still exists.
    if (dlg) DuiSystem::RemoveDuiDialog(dlg);
    delete toolkit;  // deletes the handler with the toolkit's others
  }

  // The strip as the main window builds it: tab 0 all installed programs, tab 1 category 7.
  void BuildStrip(int installedCount, int categoryCount) {
    // Each pair is the category id and a count. The count goes into both nItemData2 and
    // nItemData3; the latter is the installed count that the first tab's query asks for.
    const int values[2][2] = {{0, installedCount}, {7, categoryCount}};
    for (int i = 0; i < 2; ++i) {
      // Each load of the template adds one tab, so tab i exists only after this call, and a second
      // BuildStrip on the same dialog would append to the strip.
      Strip()->LoadTabsFromXml(VANDREL_UNINSTALL_TEMPLATE);
      TabItem* item = Strip()->GetTabItem(i);
      ASSERT_NE(item, nullptr);
      item->nItemData1 = values[i][0];
      item->nItemData2 = values[i][1];
      item->nItemData3 = values[i][1];
    }
  }
  void Select(int tab) { Strip()->SelectTab(tab); }
  CDuiTabCtrl* Strip() { return dynamic_cast<CDuiTabCtrl*>(dlg->FindControl(L"tabctrl.uninstall")); }
  CDuiGridCtrl* Grid() { return handler->GetCurrentGrid(); }
  // -1 stands for no grid at all, which keeps it apart from a grid with 0 rows.
  int Rows() { return Grid() ? Grid()->GetRowCount() : -1; }
  CString Cell(int row, int column) {
    GridItem* item = Grid()->GetItemRecord(row, column);
    // A missing cell reads differently from a cell with an empty text, which some tests expect.
    return item ? item->strTitle : CString(L"(none)");
  }
  int Key(int row) {
    GridRowFields* fields = GetGridRowFields(Grid()->GetRowRecord(row));
    return fields ? fields->packageKey : -1;
  }
  // A press with the real mouse messages on the row's uninstall button.
  void PressUninstall(int row) {
    dlg->RenderToBackBuffer();  // lays the rows' controls out where a press finds them
    CControlBase* button = Grid()->GetSubItemControl(row, 4, 0);
    ASSERT_NE(button, nullptr);
    CRect rc = button->GetRect();
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // SendMessageW returns only after the window has handled the message, so an uninstall request
    // caused by the press is already recorded when this helper ends.
    SendMessageW(dlg->m_hWnd, WM_MOUSEMOVE, 0, at);
    SendMessageW(dlg->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(dlg->m_hWnd, WM_LBUTTONUP, 0, at);
  }

  testskin::ToolkitFixture* toolkit = nullptr;
  CDlgBase* dlg = nullptr;
  CDuiHandlerDuiUninstall* handler = nullptr;
};

}  // namespace

// An installed program's row shows placeholders for size and score, and its id carries the row
// index. The number of records asked for is the tab's installed count, not a fixed page size.
TEST_F(UninstallPage, FirstTabListsTheInstalledPrograms) {
  AddInstalled(1000001, L"某程序", L"某公司  1.0", L"\\icons\\1000001.png");
  AddInstalled(1, L"演示记事本", L"Vandrel  2.1.0", L"");
  BuildStrip(2, 0);
  Select(0);
  ASSERT_EQ(Rows(), 2);
  SoftQuery query{};
  Fake().LastQuery(&query);
  EXPECT_EQ(query.mode, kQueryByCategory);
  EXPECT_EQ(query.first, 0);
  EXPECT_EQ(query.count, 2) << "the installed count of the tab";
  EXPECT_EQ(query.list, kListInstalled);
  EXPECT_EQ(query.id, kAllInstalledCategoryId);
  EXPECT_EQ(query.sort, kSortByScore);
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    GridRow* record = Grid()->GetRowRecord(row);
    EXPECT_EQ(record->strId, row ? CString(L"id_1") : CString(L"id_0"));
    EXPECT_EQ(record->nImageIndex, 4);
    EXPECT_EQ(record->nCheck, 0);
    EXPECT_EQ(Cell(row, 1), CString(L"未知"));
    EXPECT_EQ(Cell(row, 3), CString(L"--"));
    CControlBase* point = Grid()->GetSubItemControl(row, 2, 0);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetName(), CString(L"Point"));
    EXPECT_EQ(point->GetPosStr(), CString(L"30, 30, 92, 43"));
    auto* button = dynamic_cast<CControlBaseFont*>(Grid()->GetSubItemControl(row, 4, 0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetName(), CString(L"UninstallSoft"));
    EXPECT_EQ(button->GetImageCount(), 3);
    EXPECT_EQ(button->GetPosStr(), CString(L"-119, 20, -29, 52"));
  }
  EXPECT_EQ(Grid()->GetRowRecord(0)->strImage, CString(L"\\icons\\1000001.png")) << "the icon as the record gives it";
  EXPECT_EQ(Cell(0, 0), CString(L"某程序"));
  EXPECT_EQ(Grid()->GetItemRecord(0, 0)->strContent, CString(L"某公司  1.0"));
  EXPECT_EQ(Key(0), 1000001);
  EXPECT_EQ(Key(1), 1);
}

// The row count is the tab's count and not the number of records filled. With one program and a
// count of 3, the library writes one record and the other two rows come from empty ones. A count
// of 0 or below gives no rows, whatever the library holds.
TEST_F(UninstallPage, FirstTabFollowsTheInstalledCount) {
  struct Case {
    const char* what;
    int installed;  // programs the library has
    int count;      // the tab's installed count
    int rows;
  };
  const Case cases[] = {
      {"no program installed", 0, 0, 0},
      {"a count of 0 shows nothing even with programs", 3, 0, 0},
      {"a count above what the library fills leaves empty rows", 1, 3, 3},
      {"a negative count shows nothing", 2, -4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is rebuilt by hand for each case, because tabs would otherwise pile up in the
    // strip and programs in the library. The framework's own TearDown then clears up after the
    // last case.
    TearDown();
    SetUp();
    for (int i = 0; i < c.installed; ++i) AddInstalled(10 + i, L"程序", L"", L"");
    BuildStrip(c.count, 0);
    Select(0);
    EXPECT_EQ(Rows(), c.rows);
    if (c.rows == 3) {
      EXPECT_EQ(Cell(2, 0), CString(L"")) << "an unfilled record is a row with empty texts";
      EXPECT_EQ(Cell(2, 1), CString(L"未知"));
    }
  }
}

// Here the query asks for 20 although the tab counts 25, and the last row is the twentieth
// package, key 100 + 19.
TEST_F(UninstallPage, CategoryTabShowsTwentyAtMost) {
  for (int i = 0; i < 25; ++i) AddPackage(100 + i, L"工具", 80, 1048576, L"\\icons\\none.png");
  BuildStrip(0, 25);
  Select(1);
  EXPECT_EQ(Rows(), 20);
  SoftQuery query{};
  Fake().LastQuery(&query);
  EXPECT_EQ(query.count, 20);
  EXPECT_EQ(query.id, 7);
  EXPECT_EQ(query.list, kListInstalled);
  EXPECT_EQ(Key(19), 119);
  // Only the reported count changes; the library still writes twenty records. 50 is capped at 20,
  // -1 read as unsigned is 4294967295 and is capped as well, and 3 is taken as it is.
  for (int reported : {50, -1 /* read as unsigned */, 3}) {
    Fake().SetReported(reported);
    // Selecting the selected tab does nothing, so the way to a new fill leads over the other tab.
    Select(0);
    Select(1);
    EXPECT_EQ(Rows(), reported == 3 ? 3 : 20) << "reported " << reported;
  }
}

TEST_F(UninstallPage, CategoryRowsTextsIconsAndScoreBands) {
  const std::wstring iconDir = ExeFolder() + L"\\icons";
  CreateDirectoryW(iconDir.c_str(), nullptr);
  // The contents are no real image: the row's path depends on the file being there, not on its
  // being readable.
  testskin::WriteFile((iconDir + L"\\present.png").c_str(), "png");
  AddPackage(5, L"有图标", 95, 1572864, L"\\icons\\present.png");
  // The negative score keeps its sign in the text, -10 becoming -1.0, and the missing icon gives
  // the default one.
  AddPackage(6, L"无图标", -10, 0, L"\\icons\\missing.png");
  BuildStrip(0, 2);
  Select(1);
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(Grid()->GetRowRecord(0)->strId, CString(L"id_1"));
  EXPECT_EQ(Grid()->GetRowRecord(1)->strId, CString(L"id_1")) << "every category row has the same id";
  EXPECT_EQ(Grid()->GetRowRecord(0)->strImage, CString(L"\\icons\\present.png"));
  EXPECT_EQ(Grid()->GetRowRecord(1)->strImage, CString(L"skins\\Vandrel\\ico\\default.ico"));
  EXPECT_EQ(Grid()->GetRowRecord(0)->nImageIndex, -1);
  EXPECT_EQ(Cell(0, 0), CString(L"有图标"));
  EXPECT_EQ(Grid()->GetItemRecord(0, 0)->strContent, CString(L"说明 有图标"));
  EXPECT_EQ(Cell(0, 1), CString(L"1.5 MB"));
  EXPECT_EQ(Cell(0, 3), CString(L"9.5 分"));
  EXPECT_EQ(Cell(1, 1), CString(L"0.0 MB"));
  EXPECT_EQ(Cell(1, 3), CString(L"-1.0 分"));
  EXPECT_EQ(Key(0), 5);

  struct Band {
    int score;
    const wchar_t* image;
  };
  // The results follow the score divided by ten and cut toward zero: 0 to 8 select the bands up to
  // 81-90, and other quotients give 91-100. So 9 and -9 both become 0 and take the first band, 10
  // becomes 1 and takes 11-20, while -10 becomes -1 and lands in the last band like 250.
  const Band bands[] = {
      {0, L"1-10"},     {9, L"1-10"},     {10, L"11-20"}, {55, L"51-60"}, {89, L"81-90"},   {95, L"91-100"},
      {100, L"91-100"}, {250, L"91-100"}, {-1, L"1-10"},  {-9, L"1-10"},  {-10, L"91-100"}, {-55, L"91-100"},
  };
  for (const Band& b : bands)
    EXPECT_EQ(ScoreBandImage(b.score), CString(L"skins\\Vandrel\\point\\") + b.image + L".png") << "score " << b.score;
}

TEST_F(UninstallPage, PressedRowsKeyIsHandedOver) {
  AddInstalled(41, L"甲", L"", L"");
  AddInstalled(42, L"乙", L"", L"");
  AddInstalled(43, L"丙", L"", L"");
  BuildStrip(3, 0);
  Select(0);
  ASSERT_EQ(Rows(), 3);
  // The middle row is pressed, so a handler that took the first or the last row would hand over 41
  // or 43 instead of 42.
  PressUninstall(1);
  int key = 0, quiet = 0;
  ASSERT_EQ(Fake().Uninstalls(&key, &quiet), 1) << "one press, one uninstall";
  EXPECT_EQ(key, 42);
  EXPECT_EQ(quiet, 1);
  // The library has only noted the request and its list is unchanged; it is the end of an
  // uninstall that triggers a refill.
  EXPECT_EQ(Rows(), 3) << "the row stays until a refill";
  EXPECT_EQ(handler->OnDuiMessage(0, L"UninstallSoft", MSG_BUTTON_UP, 0, 0), 0) << "a click is not taken";
}

TEST_F(UninstallPage, ReselectionAndTheEndOfAnUninstallRefill) {
  AddInstalled(41, L"甲", L"", L"");
  AddInstalled(42, L"乙", L"", L"");
  BuildStrip(2, 0);
  Select(0);
  ASSERT_EQ(Rows(), 2);
  // The count is kept so that the reselection can be judged by whether a query was made; the rows
  // would look the same either way.
  const int queries = Fake().QueryCount();
  Select(0);
  EXPECT_EQ(Fake().QueryCount(), queries) << "selecting the selected tab does nothing";
  AddInstalled(44, L"丁", L"", L"");
  // The fill asks for as many records as the tab counts, so without raising the count the third
  // program would not be fetched.
  Strip()->GetTabItem(0)->nItemData3 = 3;
  Select(1);
  Select(0);
  EXPECT_EQ(Rows(), 3) << "a new query on reselection";

  PressUninstall(0);
  int key = 0, quiet = 0;
  ASSERT_EQ(Fake().Uninstalls(&key, &quiet), 1);
  ASSERT_EQ(key, 41);
  // Key 41 leaves the library's list before the callback runs, so a query made from then on sees
  // the remaining two programs. The call waits for the callback's thread without pumping messages.
  ASSERT_TRUE(Fake().CompleteUninstall());
  // The callback arrives on another thread, so this thread's messages are pumped until the grid
  // has been filled again, for ten seconds at most.
  EXPECT_TRUE(testskin::PumpUntil([&] { return Rows() == 2; }, 10000))
      << "after the uninstall ended the grid still has " << Rows() << " rows";
  EXPECT_EQ(Cell(0, 0), CString(L"乙"));
  // The count was set to 3 by hand above; 2 is what the library's category list now gives, so the
  // tab was updated along with the grid.
  EXPECT_EQ(Strip()->GetTabItem(0)->nItemData3, 2) << "the tab's installed count is read again";
}
