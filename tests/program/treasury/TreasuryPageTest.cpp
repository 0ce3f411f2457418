// The catalogue page without downloads: the page buttons and their groups, the query a fill
// hands over (first index, category, sort order), the category strip's scrolling, the
// description, and what each row shows.
#include <gtest/gtest.h>

#include "TestSkin.h"
#include "TreasuryFixture.h"
#include "pages/InstallerPath.h"
#include "platform/toolkit/DuiComboBox.h"
#include "platform/toolkit/DuiText.h"

using namespace pagetest;
using namespace treasury;

namespace {

using Titles = std::vector<std::wstring>;

// Both ends count, so Range(21, 23) is "21", "22", "23", and a from above to gives an empty list.
// The strings are the expected button titles in display order.
Titles Range(int from, int to) {
  Titles t;
  for (int k = from; k <= to; ++k) t.push_back(std::to_wstring(k));
  return t;
}

// The query is zeroed before the companion fills it, so a field the companion leaves alone reads
// as 0 rather than as stack contents.
SoftQuery LastQuery() {
  SoftQuery q{};
  Fake().LastQuery(&q);
  return q;
}

// Each test starts with an emptied companion and a download folder of its own, so packages, states
// and installers of one test cannot decide the buttons of another.
class TreasuryPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes the framework skip the test body, so no test runs against a
    // library that did not load.
    ASSERT_TRUE(Fake().Load()) << "the tests' Vandrel_Fun.dll is not beside the test";
    Fake().Reset();
    SetDownloadFolder(FreshFolder(L"page-downloads"));
  }
};

}  // namespace

// Twenty packages make a page and ten pages a group. The number of pages is the count divided by
// 20, rounded up, and at least one button stays: 0 and 20 packages show one button, 21 show two.
// 200 packages fill exactly ten pages, so there is no step forward; 201 need an eleventh page,
// which only the next group can show.
TEST_F(TreasuryPageTest, PageButtonsFollowThePackageCount) {
  struct Case {
    int packages;
    Titles shown;
    bool pageDown;
    size_t rows;
  } cases[] = {
      {0, Range(1, 1), false, 0},     {20, Range(1, 1), false, 20},  {21, Range(1, 2), false, 20},
      {200, Range(1, 10), false, 20}, {201, Range(1, 10), true, 20}, {450, Range(1, 10), true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.packages << " packages");
    // SetUp runs once for the whole test, not once per case, so the packages of the previous case
    // have to be dropped here.
    Fake().Reset();
    AddPackages(c.packages);
    TreasuryPage page;
    page.AddCategories({{7, L"工具", c.packages}, {8, L"其他", 5}});
    // The detour over the second tab makes the checked state the result of a switch between
    // categories. That tab's 5 packages need one button, so the ten buttons for 450 packages must
    // be built again for the first tab, and the last query must carry id 7 and not 8.
    page.Select(1);
    page.Select(0);
    EXPECT_EQ(page.ShownPageButtons(), c.shown);
    EXPECT_FALSE(page.Shown(L"soft.pageup"));
    EXPECT_EQ(page.Shown(L"soft.pagedown"), c.pageDown);
    ASSERT_NE(page.Grid(), nullptr);
    EXPECT_EQ(static_cast<size_t>(page.Grid()->GetRowCount()), c.rows);
    // The request is the same for each package count: twenty records from index 0, even where the
    // category holds none. The row count then depends on what comes back.
    SoftQuery q = LastQuery();
    EXPECT_EQ(q.mode, kQueryByCategory);
    EXPECT_EQ(q.first, 0);
    EXPECT_EQ(q.count, 20);
    EXPECT_EQ(q.list, kListCatalogue);
    EXPECT_EQ(q.id, 7);
    EXPECT_EQ(q.sort, 1);
    EXPECT_EQ(q.keyword[0], L'\0');
  }
}

// 450 packages make 23 pages in the groups 1 to 10, 11 to 20 and 21 to 23. Stepping between groups
// only relabels the buttons, while a page button fetches records. A button keeps its name "1" to
// "10" whatever title it shows, so its page is the group's first page plus its name minus one.
TEST_F(TreasuryPageTest, GroupStepsMoveTheButtonsAndAPageButtonQueriesItsPage) {
  AddPackages(450);
  TreasuryPage page;
  page.AddCategories({{3, L"系统工具", 450}});
  page.Select(0);
  ASSERT_EQ(Fake().QueryCalls(), 1);

  // The steps build on one another: each starts from the group the one before it left. They run to
  // the last group and back to the first, where the matching arrow disappears.
  struct Step {
    const wchar_t* button;
    Titles shown;
    bool up, down;
  } steps[] = {
      {L"soft.pagedown", Range(11, 20), true, true},
      {L"soft.pagedown", Range(21, 23), true, false},
      {L"soft.pageup", Range(11, 20), true, true},
      {L"soft.pageup", Range(1, 10), false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "after " << CString(s.button).GetString());
    EXPECT_EQ(page.Send(s.button, MSG_MOUSE_LDOWN), 1);
    EXPECT_EQ(page.ShownPageButtons(), s.shown);
    EXPECT_EQ(page.Shown(L"soft.pageup"), s.up);
    EXPECT_EQ(page.Shown(L"soft.pagedown"), s.down);
  }
  EXPECT_EQ(Fake().QueryCalls(), 1) << "the group steps change only the buttons";

  // Button "3" now stands for page 3; after two steps forward for page 23 (packages 440 to 449).
  EXPECT_EQ(page.Send(L"3", MSG_MOUSE_LDOWN), 1);
  // The first index is the page less one, times twenty: (3 - 1) * 20 = 40 here, and (23 - 1) * 20
  // = 440 in the third group.
  EXPECT_EQ(LastQuery().first, 40);
  page.Send(L"soft.pagedown", MSG_MOUSE_LDOWN);
  page.Send(L"soft.pagedown", MSG_MOUSE_LDOWN);
  EXPECT_EQ(page.Send(L"3", MSG_MOUSE_LDOWN), 1);
  EXPECT_EQ(LastQuery().first, 440);
  // The last page holds the remainder, 450 - 440 = 10 rows.
  EXPECT_EQ(page.Grid()->GetRowCount(), 10);
  EXPECT_EQ(page.ShownPageButtons(), Range(21, 23)) << "a page button leaves the buttons alone";
  // The id joins the row's index on the page and the software id. Ids were given from 1, so the
  // package at index 440 has id 441, while its row index is 0.
  EXPECT_EQ(page.Grid()->GetRowRecord(0)->strId, CString(L"id_0_441")) << "row indexes restart on every page";
  // The mouse-down report is the page buttons' message; a click is not.
  EXPECT_EQ(page.Send(L"3", MSG_BUTTON_UP), 0);
}

// 201 packages are the smallest count with a second group, and that group holds page 11 alone. Its
// button is still addressed as "1", and its query starts at (11 - 1) * 20 = 200, which leaves one
// record to show.
TEST_F(TreasuryPageTest, AfterTheLastFullGroupOnlyTheNextPageIsShown) {
  AddPackages(201);
  TreasuryPage page;
  page.AddCategories({{3, L"系统工具", 201}});
  page.Select(0);
  page.Send(L"soft.pagedown", MSG_MOUSE_LDOWN);
  EXPECT_EQ(page.ShownPageButtons(), Range(11, 11));
  EXPECT_TRUE(page.Shown(L"soft.pageup"));
  EXPECT_FALSE(page.Shown(L"soft.pagedown"));
  page.Send(L"1", MSG_MOUSE_LDOWN);
  EXPECT_EQ(LastQuery().first, 200);
  EXPECT_EQ(page.Grid()->GetRowCount(), 1);
}

// The sort order belongs to the page and not to a category. Changing it fetches the first page of
// the selected category again, and a later switch of category keeps the order.
TEST_F(TreasuryPageTest, SortValuesAreHandedOverAndKeptForEveryCategory) {
  AddPackages(30);
  TreasuryPage page;
  page.AddCategories({{1, L"甲", 30}, {2, L"乙", 30}});
  page.Select(0);
  auto* combo = dynamic_cast<CDuiComboBox*>(page.Control(L"combobox.sort"));
  ASSERT_NE(combo, nullptr);
  // The value "9" follows "1" on purpose: the 4 it gives cannot be the order left by the previous
  // case, so it shows what a value outside the known ones is turned into.
  struct Case {
    const wchar_t* value;
    int sort;
  } cases[] = {{L"2", 2}, {L"4", 4}, {L"1", 1}, {L"9", 4}, {L"", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value \"" << CString(c.value).GetString() << "\"");
    combo->SetComboValue(c.value);
    page.Send(L"2", MSG_MOUSE_LDOWN);  // page 2 first: the sort reload goes back to page 1
    // The combo box is heard through MSG_BUTTON_DOWN, unlike the page buttons, which report with
    // MSG_MOUSE_LDOWN.
    EXPECT_EQ(page.Send(L"combobox.sort", MSG_BUTTON_DOWN), 1);
    SoftQuery q = LastQuery();
    EXPECT_EQ(q.sort, c.sort);
    EXPECT_EQ(q.first, 0);
    EXPECT_EQ(q.id, 1);
  }
  // The order 2 differs both from the 1 a new page starts with and from the 4 the last case left,
  // so finding it in the second category's query proves that it was carried over.
  combo->SetComboValue(L"2");
  page.Send(L"combobox.sort", MSG_BUTTON_DOWN);
  page.Select(1);
  EXPECT_EQ(LastQuery().id, 2);
  EXPECT_EQ(LastQuery().sort, 2) << "the next category inherits the order";
}

// The first visible tab moves 0, 11, 22 and then stops, because another step would lead to 33 of
// 30 tabs. Backwards it moves 11, 0 and stops again. The categories are empty, since only the
// strip matters here.
TEST_F(TreasuryPageTest, CategoryStripScrollsByElevenTabs) {
  TreasuryPage page;
  std::vector<Category> categories;
  for (int i = 0; i < 30; ++i) categories.push_back({i + 1, L"分类" + std::to_wstring(i), 0});
  page.AddCategories(categories);
  page.Select(0);
  // One character per tab, so a mismatch prints the whole strip. The hidden tabs are those before
  // the first one shown; all the tabs after it count as visible.
  auto visible = [&] {
    std::string v;
    for (int i = 0; i < 30; ++i) v += page.Strip()->IsTabVisible(i) ? 'v' : '.';
    return v;
  };
  const std::string all(30, 'v');
  const std::string from11 = std::string(11, '.') + std::string(19, 'v');
  const std::string from22 = std::string(22, '.') + std::string(8, 'v');
  struct Step {
    const wchar_t* button;
    std::string after;
  } steps[] = {
      {L"button.pagedown", from11}, {L"button.pagedown", from22}, {L"button.pagedown", from22},
      {L"button.pageup", from11},   {L"button.pageup", all},      {L"button.pageup", all},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(page.Send(s.button, MSG_MOUSE_LDOWN), 1);
    EXPECT_EQ(visible(), s.after) << "after " << CString(s.button).GetString();
  }
  EXPECT_EQ(page.Strip()->GetSelectedIndex(), 0) << "scrolling selects nothing";
}

// The count in the text is the tab's own and not the number of packages the companion holds, which
// is 3 throughout. Mark positions count characters from 0: in the first text "37" follows five
// letters and one Chinese character, so it starts at 6 with length 2. The second title itself
// begins with its count, so the mark starts at 0.
TEST_F(TreasuryPageTest, DescriptionMarksTheFirstOccurrenceOfTheCount) {
  AddPackages(3);
  TreasuryPage page;
  page.AddCategories({{1, L"Tools", 37}, {2, L"365卫士", 365}, {3, L"空", 0}});
  auto* describe = dynamic_cast<CDuiText*>(page.Control(L"describe"));
  ASSERT_NE(describe, nullptr);
  struct Case {
    int tab;
    const wchar_t* text;
    int markStart;
    int markLength;
  } cases[] = {{0, L"Tools共37款软件", 6, 2}, {1, L"365卫士共365款软件", 0, 3}, {2, L"空共0款软件", 2, 1}};
  for (const Case& c : cases) {
    page.Select(c.tab);
    EXPECT_EQ(describe->GetTitle(), CString(c.text));
    EXPECT_EQ(describe->GetMarkStart(), c.markStart) << CString(c.text).GetString();
    EXPECT_EQ(describe->GetMarkLength(), c.markLength);
  }
}

TEST_F(TreasuryPageTest, AFailedQueryEmptiesTheGridAndAnOverlongAnswerShowsTwenty) {
  AddPackages(40);
  TreasuryPage page;
  page.AddCategories({{1, L"甲", 40}, {2, L"乙", 40}});
  page.Select(0);
  // A full grid is required first; otherwise the 0 rows below could also come from a grid that was
  // never filled.
  ASSERT_EQ(page.Grid()->GetRowCount(), 20);
  // The answer must be set before the button is sent, because the fill runs inside Send.
  Fake().SetQueryAnswer(0, -1);
  page.Send(L"2", MSG_MOUSE_LDOWN);
  EXPECT_EQ(page.Grid()->GetRowCount(), 0);
  Fake().SetQueryAnswer(1, 45);  // more records reported than the page asked for
  page.Select(1);
  EXPECT_EQ(page.Grid()->GetRowCount(), 20);
  // The description keeps to the tab's 40 packages and does not follow the 45 the query reported.
  EXPECT_EQ(dynamic_cast<CControlBaseFont*>(page.Control(L"describe"))->GetTitle(), CString(L"乙共40款软件"));
}

TEST_F(TreasuryPageTest, RowTextsScoreImagesAndIcons) {
  // An icon that lies under the executable's folder is kept; a missing one falls back.
  CreateDirectoryW((ExeFolder() + L"\\icons").c_str(), nullptr);
  testskin::WriteFile((ExeFolder() + L"\\icons\\present.bmp").c_str(),
                      testskin::MakeBmp(4, 4, [](int, int) { return 0x2E7D32u; }));
  // The score is in tenths: 85 gives the text 8.5. The image number is the whole part, cut and not
  // rounded, so 79 takes image 7. Sizes are divided by 1048576 and rounded to one decimal: 1572864
  // gives 1.5, and 104857, just under a tenth, gives 0.1. The 5 GB case does not fit in 32 bits
  // and would show a wrong size if the value were narrowed on the way.
  struct Case {
    int score;
    int64_t size;
    const wchar_t* icon;
    const wchar_t* scoreText;
    const wchar_t* scoreImage;
    const wchar_t* sizeText;
    const wchar_t* iconText;
  } cases[] = {
      {85, 1572864, L"\\icons\\present.bmp", L"8.5 分", L"skins\\Vandrel\\point\\Score_8.png", L"1.5 MB",
       L"\\icons\\present.bmp"},
      {100, 0, L"\\icons\\missing.png", L"10.0 分", L"skins\\Vandrel\\point\\Score_10.png", L"0.0 MB",
       L"skins\\icon\\vandrel.png"},
      {0, 5LL * 1024 * 1024 * 1024, L"", L"0.0 分", L"skins\\Vandrel\\point\\Score_0.png", L"5120.0 MB",
       L"skins\\icon\\vandrel.png"},
      {79, 104857, L"\\icons\\present.bmp", L"7.9 分", L"skins\\Vandrel\\point\\Score_7.png", L"0.1 MB",
       L"\\icons\\present.bmp"},
  };
  for (int i = 0; i < 4; ++i) {
    // Software ids from 500 and package keys from 70 keep both apart from each other and from the
    // row index, so a mix-up of the three shows.
    SoftRecord r = MakeRecord(500 + i, L"包" + std::to_wstring(i), L"http://127.0.0.1:1/x.exe", cases[i].score,
                              cases[i].size, cases[i].icon, 70 + i);
    Fake().AddPackage(&r);
  }
  TreasuryPage page;
  page.AddCategories({{1, L"甲", 4}});
  page.Select(0);
  CDuiGridCtrl* grid = page.Grid();
  ASSERT_EQ(grid->GetRowCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    GridRow* row = grid->GetRowRecord(i);
    GridRowFields* f = page.Fields(i);
    ASSERT_NE(f, nullptr);
    CString id;
    id.Format(L"id_%d_%d", i, 500 + i);
    EXPECT_EQ(row->strId, id);
    EXPECT_EQ(row->strImage, CString(c.iconText));
    // The stored icon is found under the executable's folder and drawn as the row's image.
    EXPECT_EQ(row->pImage != nullptr, CString(c.icon) == L"\\icons\\present.bmp");
    EXPECT_EQ(f->iconPath, CString(c.iconText));
    EXPECT_EQ(grid->GetItemRecord(i, 0)->strTitle, CString((L"包" + std::to_wstring(i)).c_str()));
    EXPECT_EQ(grid->GetItemRecord(i, 0)->strContent, CString((L"说明 包" + std::to_wstring(i)).c_str()));
    EXPECT_TRUE(grid->GetItemRecord(i, 0)->bUseTitleFont);
    EXPECT_EQ(grid->GetItemRecord(i, 1)->strTitle, CString(c.sizeText));
    EXPECT_EQ(grid->GetItemRecord(i, 3)->strTitle, CString(c.scoreText));
    EXPECT_EQ(f->sizeText, CString(c.sizeText));
    EXPECT_EQ(f->scoreText, CString(c.scoreText));
    EXPECT_EQ(f->scoreImagePath, CString(c.scoreImage));
    EXPECT_EQ(f->softIdText, CString(std::to_wstring(500 + i).c_str()));
    EXPECT_EQ(f->packageKey, 70 + i);
    EXPECT_EQ(f->downloadUrl, CString(L"http://127.0.0.1:1/x.exe"));
    EXPECT_EQ(f->taskId, 0);
    EXPECT_EQ(f->progressPercent, 0);
    // Column 2 carries a control instead of a text; the path of its score image is kept in the
    // row's fields checked above.
    CControlBase* point = grid->GetSubItemControl(i, 2, 0);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetName(), CString(L"Point"));
    EXPECT_EQ(point->GetPosStr(), CString(L"30, 30, 92, 43"));
  }
}

// Without an installer the state alone names the button. With one in the download folder, a
// category switch or a reload turns the states 8 and 3 into "Setup" and leaves 2 and 4 as they
// are, while a page button turns all four into "Setup". The two columns of the table keep these
// paths apart.
TEST_F(TreasuryPageTest, ActionButtonByStateAndTheSetupRules) {
  const std::wstring folder = FreshFolder(L"setup-rules");
  struct Case {
    int state;
    bool installerPresent;
    const wchar_t* afterSwitch;  // the action button after a category switch (and a reload)
    const wchar_t* afterPage;    // after a page button
  } cases[] = {
      {2, false, L"OpenSoft", L"OpenSoft"},   {4, false, L"UpdateSoft", L"UpdateSoft"},
      {8, false, L"SetupSoft", L"SetupSoft"}, {3, false, L"", L""},
      {8, true, L"Setup", L"Setup"},          {2, true, L"OpenSoft", L"Setup"},
      {4, true, L"UpdateSoft", L"Setup"},     {3, true, L"Setup", L"Setup"},
  };
  int id = 900;
  for (const Case& c : cases) {
    // The query of this URL has a dot of its own, so taking the extension from the end of the
    // whole URL would give ".2" and miss the installer.
    SoftRecord r = MakeRecord(id, L"安装包" + std::to_wstring(id), L"http://127.0.0.1:1/dl/setup.exe?v=1.2");
    Fake().AddPackage(&r);
    Fake().SetState(id, c.state);
    // The installer's name: the package name and the extension of the URL's file (not its query).
    if (c.installerPresent)
      testskin::WriteFile((folder + L"\\安装包" + std::to_wstring(id) + L".exe").c_str(), "MZ");
    ++id;
  }
  // The installers are written once, and the same folder is then configured bare, with a backslash
  // and with a slash at its end. All three spellings must find the same files.
  for (const std::wstring& written : {folder, folder + L"\\", folder + L"/"}) {
    SCOPED_TRACE(testing::Message() << "download folder " << CString(written.c_str()).GetString());
    SetDownloadFolder(written);
    TreasuryPage page;
    page.AddCategories({{1, L"甲", 8}, {2, L"乙", 8}});
    page.Select(0);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(page.RowControl(i, 0)->GetName(), CString(cases[i].afterSwitch)) << "switch, row " << i;
    page.handler->ReloadFirstPage();
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(page.RowControl(i, 0)->GetName(), CString(cases[i].afterSwitch)) << "reload, row " << i;
    page.Send(L"1", MSG_MOUSE_LDOWN);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(page.RowControl(i, 0)->GetName(), CString(cases[i].afterPage)) << "page button, row " << i;
  }
}

// Places 0 and 4 share one rectangle, and so do places 1 and 3, so the controls of such a pair lie
// on top of each other and showing both would draw them over one another.
TEST_F(TreasuryPageTest, AFreshRowHoldsItsSixControlsWithOnlyTheActionShown) {
  AddPackages(1);
  TreasuryPage page;
  page.AddCategories({{1, L"甲", 1}});
  page.Select(0);
  EXPECT_EQ(page.RowButtons(0), "0.....");
  const wchar_t* names[] = {L"SetupSoft", L"StartUpdate", L"DelUpdate", L"PauseUpdate", L"Setup", L""};
  const wchar_t* pos[] = {L"-103, 20, -13, 52", L"98, 28, 114, 44",   L"144, 28, 160, 44",
                          L"98, 28, 114, 44",   L"-103, 20, -13, 52", L"-170, 28, -110, 52"};
  for (int place = 0; place < 6; ++place) {
    CControlBase* control = page.RowControl(0, place);
    ASSERT_NE(control, nullptr) << place;
    EXPECT_EQ(control->GetName(), CString(names[place])) << place;
    EXPECT_EQ(control->GetPosStr(), CString(pos[place])) << place;
    EXPECT_EQ(control->IsClassTag(L"text"), place == 5) << place;
  }
  // One place past the last gives null, which fixes the number of controls at six.
  EXPECT_EQ(page.RowControl(0, 6), nullptr);
}

// The limit is MAX_PATH, 260 characters with the terminator. "C:\", 250 letters, a separator and
// "a.exe" make 3 + 250 + 1 + 5 = 259 and fit; one letter more makes 260 and is refused. A slash at
// the end of the folder counts as the separator and stays as written.
TEST(InstallerPath, OneSeparatorAndNothingCut) {
  struct Case {
    std::wstring folder, name;
    bool fits;
    std::wstring path;
  } cases[] = {
      {L"C:\\Down", L"a.exe", true, L"C:\\Down\\a.exe"},
      {L"C:\\Down\\", L"a.exe", true, L"C:\\Down\\a.exe"},
      {L"C:\\Down/", L"a.exe", true, L"C:\\Down/a.exe"},
      {L"C:\\" + std::wstring(250, L'd'), L"a.exe", true, L"C:\\" + std::wstring(250, L'd') + L"\\a.exe"},
      {L"C:\\" + std::wstring(251, L'd'), L"a.exe", false, L""},  // 260 characters: no room for the terminator
  };
  for (const Case& c : cases) {
    // The old text shows that a refusal empties the path instead of leaving the caller with an
    // earlier value.
    CString path = L"old";
    EXPECT_EQ(MakeInstallerPath(c.folder.c_str(), c.name.c_str(), path) != FALSE, c.fits) << c.folder.size();
    EXPECT_EQ(path, CString(c.path.c_str()));
  }
}
