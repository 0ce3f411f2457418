// The update list fill: rows into the two groups by their flags, the summary with its mark, the
// cells and stored texts of a row, refills, icons, and what the companion library may answer.
#include <gtest/gtest.h>

#include "NodeTexts.h"
#include "TestSkin.h"
#include "UpdateFixture.h"
#include "pages/RowControls.h"
#include "pages/UpdateTreeRows.h"

using namespace pagetest;
using namespace update;

namespace {

// Checks what the main window's list fill makes of the companion's update records. A test first
// adds records to the fake library, then fills a page and reads the tree, the summary and the
// stored texts back. The fake is shared by the tests, so SetUp empties it before each one that
// uses this fixture; its load is asserted because the later calls go through the resolved entry
// points. The row text functions are tested directly, without a page or the fake.
class UpdateFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Fake().Load()) << "the tests' Vandrel_Fun.dll is not beside the test";
    Fake().Reset();
  }
};

}  // namespace

TEST_F(UpdateFillTest, FlagsChooseTheGroupAndTheSummaryCountsReleases) {
  struct Case {
    int flags;
    int group;
  };
  // The bit of value 4 alone decides: 5 is 4+1 and 6 is 4+2, so both go to group 1, while 8 lacks
  // it. 0x7FFFFFFB has every bit of a positive int set except that one, and so goes to group 2.
  const Case cases[] = {{4, 1}, {0, 2}, {5, 1}, {6, 1}, {8, 2}, {0x7FFFFFFB, 2}};
  for (size_t i = 0; i < std::size(cases); ++i)
    AddUpdate(
        MakeUpdate(10 + static_cast<int>(i), L"包" + std::to_wstring(i), L"http://127.0.0.1:1/a.exe", cases[i].flags));
  UpdatePage page;
  page.Fill();
  SoftQuery query{};
  // One fill must ask once; the values below are the exact query the page sends, copied by the
  // fake before it answers.
  ASSERT_EQ(Fake().UpdateQueries(&query), 1);
  EXPECT_EQ(query.mode, 0);
  EXPECT_EQ(query.first, 0);
  EXPECT_EQ(query.count, 50);
  EXPECT_EQ(query.list, 2);
  EXPECT_EQ(query.id, 0);
  EXPECT_EQ(query.sort, 1);

  std::vector<std::wstring> beta, release;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The number after "id_" is the record's place in the whole list, not in its group. The
    // release rows are therefore id_1_11, id_4_14 and id_5_15.
    std::wstring id = L"id_" + std::to_wstring(i) + L"_" + std::to_wstring(10 + i);
    (cases[i].group == 1 ? beta : release).push_back(id);
  }
  EXPECT_EQ(page.GroupRows(1), beta) << "in the order of the records";
  EXPECT_EQ(page.GroupRows(2), release);
  EXPECT_EQ(page.Summary()->GetTitle(), CString(L"6款软件可升级，其中3款可升级为正式版"));
  EXPECT_EQ(page.Summary()->GetMarkStart(), 10) << "the second count, found from the second character";
  EXPECT_EQ(page.Summary()->GetMarkLength(), 1);
}

TEST_F(UpdateFillTest, TheSummaryMarkSkipsTheFirstCharacter) {
  // Four records, one release: "4款软件可升级，其中1款..." marks the 1 at character 10.
  for (int flags : {4, 0, 5, 6}) AddUpdate(MakeUpdate(1 + flags, L"包", L"http://127.0.0.1:1/a.exe", flags));
  UpdatePage page;
  page.Fill();
  EXPECT_EQ(page.Summary()->GetTitle(), CString(L"4款软件可升级，其中1款可升级为正式版"));
  EXPECT_EQ(page.Summary()->GetMarkStart(), 10);
}

TEST_F(UpdateFillTest, ARowHoldsItsCellsButtonsAndStoredTexts) {
  AddUpdate(MakeUpdate(77, L"甲软件", L"http://127.0.0.1:1/jia.exe", 0, 87, 1048576, L"\\icons\\none.png",
                       L"新增了夜间模式"));
  UpdatePage page;
  page.Fill();
  // The only record has index 0 and id 77, which gives id_0_77. Its flags are 0, so its parent is
  // group 2.
  MyTreeNode* node = page.Node(L"id_0_77");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parentHandle, 2);
  EXPECT_EQ(node->check, 0);
  EXPECT_FALSE(node->collapsed);
  // The checks below index cells up to 5, so a shorter row has to end the test here.
  ASSERT_GE(node->cells.size(), 6u);
  EXPECT_TRUE(node->cells[0].title.IsEmpty());
  EXPECT_EQ(node->cells[1].title, CString(L"甲软件"));
  EXPECT_EQ(node->cells[1].content, CString(L"说明 甲软件"));
  EXPECT_TRUE(node->cells[1].titleFont);
  EXPECT_EQ(node->cells[3].title, CString(L"1.0 MB"));
  EXPECT_FALSE(node->cells[3].titleFont);
  EXPECT_EQ(node->cells[4].title, CString(L"2016-05-20 发布"));

  ASSERT_EQ(node->cells[2].controls.size(), 1u);
  CControlBase* label = node->cells[2].controls[0];
  EXPECT_EQ(Title(label), CString(L"新版功能"));
  EXPECT_EQ(label->GetTooltip(), CString(L"新增了夜间模式"));
  EXPECT_EQ(label->GetTooltipWidth(), 80);
  EXPECT_EQ(label->GetPosStr(), CString(L"30, 30, 92, 45"));

  // The order of these names is the place number used for presses and in RowButtons: place 0 is
  // "OneUpdateSoft", place 4 is "Setup", and place 5 is a text without a name.
  const wchar_t* names[] = {L"OneUpdateSoft", L"StartUpdate", L"DelUpdate", L"PauseUpdate", L"Setup", L""};
  ASSERT_EQ(node->cells[5].controls.size(), 6u);
  for (int place = 0; place < 6; ++place) EXPECT_EQ(node->cells[5].controls[place]->GetName(), CString(names[place]));
  EXPECT_EQ(page.RowButtons(L"id_0_77"), "0.....") << "only the one-key button at first";
  EXPECT_TRUE(node->cells[5].controls[5]->IsClassTag(L"text"));

  // The score 87 appears here twice, as the text "8.7 分" and as the image for the band 81-90; the
  // size 1048576 becomes "1.0 MB".
  EXPECT_TRUE(HoldsTexts(*node, {L"http://127.0.0.1:1/jia.exe", L"id_0_77", L"skins\\icon\\vandrel.png", L"1.0 MB",
                                 L"8.7 分", L"说明 甲软件", L"skins\\Vandrel\\point\\81-90.png", L"77"}));
  // The node's value is 100000 plus the record's id, here 77.
  EXPECT_EQ(node->value, 100077);
}

TEST(UpdateRowTexts, ScoreBandsScoreAndSizeTexts) {
  struct Score {
    int score;
    const wchar_t* band;
    const wchar_t* text;
  };
  // Scores are tenths of a point, so 87 reads 8.7. The band changes at the multiple of ten: 9 is
  // still in 1-10, but 10 is already in 11-20. Scores outside the range, 250 and -15, take the
  // last band's image, while their texts are not clamped.
  const Score scores[] = {
      {0, L"1-10", L"0.0 分"},      {9, L"1-10", L"0.9 分"},      {10, L"11-20", L"1.0 分"},
      {87, L"81-90", L"8.7 分"},    {95, L"91-100", L"9.5 分"},   {100, L"91-100", L"10.0 分"},
      {250, L"91-100", L"25.0 分"}, {-15, L"91-100", L"-1.5 分"},
  };
  for (const Score& s : scores) {
    EXPECT_EQ(ScoreBandImage(s.score), CString(L"skins\\Vandrel\\point\\") + s.band + L".png") << s.score;
    EXPECT_EQ(UpdateScoreText(s.score), CString(s.text)) << s.score;
  }
  struct Size {
    int64_t bytes;
    const wchar_t* text;
  };
  // 52428 bytes are just under 0.05 MB and so round down to 0.0. The last size is 5 GB: it needs
  // 64 bits and is still written in MB.
  const Size sizes[] = {
      {0, L"0.0 MB"}, {1048576, L"1.0 MB"}, {52428, L"0.0 MB"}, {1572864, L"1.5 MB"}, {5368709120LL, L"5120.0 MB"},
  };
  for (const Size& s : sizes) EXPECT_EQ(UpdateSizeText(s.bytes), CString(s.text)) << s.bytes;
}

TEST_F(UpdateFillTest, EveryRefillLeavesExactlyTheNewRowsUnderTheGroups) {
  // Even numbers get flags 0 and odd ones 4, so both groups have rows (three release, two beta)
  // that the next fill must remove.
  for (int i = 0; i < 5; ++i) AddUpdate(MakeUpdate(i, L"包", L"http://127.0.0.1:1/a.exe", i % 2 ? 4 : 0));
  UpdatePage page;
  page.Fill();
  EXPECT_EQ(page.GroupRows(1).size() + page.GroupRows(2).size(), 5u);
  // The second round replaces a row that was itself put in by a refill.
  for (int round = 0; round < 2; ++round) {
    Fake().Reset();
    AddUpdate(MakeUpdate(40 + round, L"新", L"http://127.0.0.1:1/b.exe", 4));
    page.Fill();
    EXPECT_EQ(page.GroupRows(1), std::vector<std::wstring>{L"id_0_" + std::to_wstring(40 + round)}) << round;
    EXPECT_TRUE(page.GroupRows(2).empty()) << round;
    CDuiMyTreeCtrl* tree = page.Tree();
    EXPECT_EQ(tree->GetNodeCount(), 3) << "two groups and the new row";
    // The group rows must survive a refill at the top level with their titles, because new rows
    // are attached to them by handles 1 and 2.
    EXPECT_EQ(tree->GetNodeLevel(1), 0);
    EXPECT_EQ(tree->GetSubItem(1, 0)->title, CString(L"测试版升级"));
    EXPECT_EQ(tree->GetSubItem(2, 0)->title, CString(L"正式版升级"));
    EXPECT_EQ(page.Summary()->GetTitle(), CString(L"1款软件可升级，其中0款可升级为正式版"));
  }
  Fake().Reset();
  page.Fill();
  EXPECT_EQ(page.Tree()->GetNodeCount(), 2) << "an empty list leaves the groups alone";
  EXPECT_EQ(page.Summary()->GetTitle(), CString(L"0款软件可升级，其中0款可升级为正式版"));
}

TEST_F(UpdateFillTest, RecordCountsBeyondTheRecordsAreCutTo50) {
  // The fake writes at most kMaxQueryRecords records, so a larger count can only come from
  // SetReportedCount. The default flags are 0, which puts each row in group 2.
  for (int i = 0; i < 50; ++i) AddUpdate(MakeUpdate(i, L"包", L"http://127.0.0.1:1/a.exe"));
  struct Case {
    int reported;
    size_t rows;
  };
  // 51 is the first count past the limit and 100000 is far past it; both give 50 rows. A negative
  // count gives none, and 7 gives seven although 50 records were written.
  for (const Case& c : {Case{51, 50}, Case{100000, 50}, Case{-3, 0}, Case{7, 7}}) {
    Fake().SetReportedCount(c.reported);
    UpdatePage page;
    page.Fill();
    EXPECT_EQ(page.GroupRows(2).size(), c.rows) << c.reported;
  }
}

TEST_F(UpdateFillTest, EachRowTestsItsOwnIconFile) {
  const std::wstring folder = FreshFolder(L"icons");
  testskin::WriteFile((folder + L"\\there.png").c_str(), "png");
  const std::wstring present = L"\\work\\icons\\there.png";
  const std::wstring tooLong = L"\\work\\icons\\" + std::wstring(300, L'x') + L".png";
  AddUpdate(MakeUpdate(1, L"甲", L"http://127.0.0.1:1/a.exe", 0, 80, 1, present));
  AddUpdate(MakeUpdate(2, L"乙", L"http://127.0.0.1:1/b.exe", 0, 80, 1, L"\\work\\icons\\missing.png"));
  // The same existing icon comes again after a missing one, so a fallback that stuck from the row
  // before would show.
  AddUpdate(MakeUpdate(3, L"丙", L"http://127.0.0.1:1/c.exe", 0, 80, 1, present));
  AddUpdate(MakeUpdate(4, L"丁", L"http://127.0.0.1:1/d.exe", 0, 80, 1, tooLong));
  AddUpdate(MakeUpdate(5, L"戊", L"http://127.0.0.1:1/e.exe", 0, 80, 1, L""));
  UpdatePage page;
  page.Fill();
  const wchar_t* fallback = L"skins\\icon\\vandrel.png";
  EXPECT_EQ(page.Node(L"id_0_1")->iconPath, CString(present.c_str()));
  EXPECT_EQ(page.Node(L"id_1_2")->iconPath, CString(fallback));
  EXPECT_EQ(page.Node(L"id_2_3")->iconPath, CString(present.c_str())) << "beside a missing one";
  EXPECT_EQ(page.Node(L"id_3_4")->iconPath, CString(fallback)) << "a path over 260 characters";
  EXPECT_EQ(page.Node(L"id_4_5")->iconPath, CString(fallback));
}

TEST_F(UpdateFillTest, NoTreeNoSummaryChange) {
  AddUpdate(MakeUpdate(1, L"甲", L"http://127.0.0.1:1/a.exe"));
  UpdatePage page;
  // The tree is fetched before it is renamed, since Tree() finds it by the same name as the fill.
  CDuiMyTreeCtrl* tree = page.Tree();
  ASSERT_NE(tree, nullptr);
  tree->SetName(L"elsewhere");
  page.Fill();
  // This is the text the skin starts with. The fill gives up before it asks the companion, so the
  // query count is still 0 from SetUp's reset.
  EXPECT_EQ(page.Summary()->GetTitle(), CString(L"正在检查可升级的软件……"));
  EXPECT_EQ(Fake().UpdateQueries(nullptr), 0);
}
