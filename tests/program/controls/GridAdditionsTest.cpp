// The grid additions: the program's row fields and their setters, "mygridctrl" answering as a
// grid, the progress band under each row and row icons drawn 48 x 48, checked at pixels of the
// dialog's back buffer.
#include <gtest/gtest.h>

#include <functional>

#include "ProgramDialog.h"
#include "controls/DuiMyGridCtrl.h"
#include "controls/GridRowFields.h"

using namespace testskin;
using namespace widgets;
using programtest::ProgramDialog;

namespace {

// Appends rows named id_<index>_<100 + index>, so the second row of a fill is "id_1_101". The
// index restarts at 0 on each call, so filling the same grid twice repeats ids. The row count is
// read before the insert because an appended row must report the old count as its index. A failed
// assertion here leaves only this helper, and the calling test carries on.
void FillRows(CDuiGridCtrl* grid, int rows) {
  for (int i = 0; i < rows; i++) {
    CString id;
    id.Format(L"id_%d_%d", i, 100 + i);
    int end = grid->GetRowCount();
    ASSERT_EQ(grid->InsertRow(-1, id), end);
  }
}

// Gives null when the row carries a record of another type. Most callers use the result unchecked,
// so they must name an existing row with the program's own record.
GridRowFields* Fields(CDuiGridCtrl* grid, int row) { return GetGridRowFields(grid->GetRowRecord(row)); }

// White under the band's green at alpha 50.
const unsigned kBandOnWhite = 0xCDFFCD;

}  // namespace

// The text and the div stand before the grid on purpose: a search for the first child answering to
// "gridctrl" has to pass over both and stop at the derived class.
TEST(GridAdditions, MyGridAnswersAsAGridAndIsTheFirstGridChildOfATabPage) {
  ProgramDialog fx(
      L"<tabctrl name=\"tabs\" pos=\"0,0,-0,-0\"><tab name=\"tab.one\" title=\"one\">"
      L"<text name=\"describe\" pos=\"0,0,100,20\" title=\"x\"/><div name=\"inner\" pos=\"0,20,100,40\"/>"
      L"<mygridctrl name=\"list\" pos=\"0,40,-0,-0\"><column width=\"100\"/><column/><column/><column/><column/>"
      L"</mygridctrl></tab></tabctrl>");
  auto* tabs = fx.Find<CDuiTabCtrl>(L"tabs");
  ASSERT_NE(tabs, nullptr);
  CDuiGridCtrl* first = nullptr;
  // The tag relation runs one way: the grid also answers to "div", but the plain div ahead of it
  // must not answer to "gridctrl", or the search would stop too early and the cast below would
  // give null.
  for (CControlBase* child : tabs->GetTabItem(0)->pControl->GetControls())
    if (child->IsClassTag(L"gridctrl")) {
      first = dynamic_cast<CDuiGridCtrl*>(child);
      break;
    }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), L"list");
  EXPECT_NE(dynamic_cast<CDuiMyGridCtrl*>(first), nullptr);
  EXPECT_STREQ(first->GetClassTag(), L"mygridctrl");
  EXPECT_STREQ(first->GetBaseClassTag(), L"gridctrl");
  EXPECT_TRUE(first->IsClassTag(L"mygridctrl"));
  EXPECT_TRUE(first->IsClassTag(L"div"));
  EXPECT_FALSE(first->IsClassTag(L"Mygridctrl"));
  EXPECT_EQ(first->GetColumnCount(), 5);
  // The toolkit grid's defaults.
  EXPECT_EQ(first->GetRowHeight(), 50);
  EXPECT_EQ(first->GetHeaderHeight(), 0);
  EXPECT_EQ(first->GetLeftPos(), 0);
}

TEST(GridAdditions, RowFieldsStartEmptyAreSetPerRowAndGoWithTheRow) {
  ProgramDialog fx(
      L"<gridctrl name=\"plain\" pos=\"0,0,-0,120\"><column/></gridctrl>"
      L"<mygridctrl name=\"mine\" pos=\"0,120,-0,-0\"><column/></mygridctrl>",
      400, 300, false);
  // The fields and setters belong to the toolkit grid's class, so the plain grid and the derived
  // one must pass the same steps.
  for (const wchar_t* name : {L"plain", L"mine"}) {
    SCOPED_TRACE(Utf8(name));
    auto* grid = fx.Find<CDuiGridCtrl>(name);
    ASSERT_NE(grid, nullptr);
    FillRows(grid, 3);
    // This pointer is kept across all the setter calls below, so the checks also show that the
    // setters write into the row's existing record instead of replacing it.
    GridRowFields* row1 = Fields(grid, 1);
    ASSERT_NE(row1, nullptr);
    EXPECT_TRUE(row1->downloadUrl.IsEmpty() && row1->iconPath.IsEmpty() && row1->sizeText.IsEmpty() &&
                row1->scoreText.IsEmpty() && row1->description.IsEmpty() && row1->scoreImagePath.IsEmpty() &&
                row1->softIdText.IsEmpty());
    EXPECT_EQ(row1->packageKey, 0);
    EXPECT_EQ(row1->progressPercent, 0);
    EXPECT_EQ(row1->taskId, 0);

    EXPECT_TRUE(grid->SetRowUrl(L"http://127.0.0.1:8790/pkg/a.exe", 1));
    EXPECT_TRUE(grid->SetRowIconPath(L"ico\\a.png", 1));
    EXPECT_TRUE(grid->SetRowSizeText(L"12.5 MB", 1));
    EXPECT_TRUE(grid->SetRowScoreText(L"8.5 分", 1));
    EXPECT_TRUE(grid->SetRowDescription(L"说明", 1));
    EXPECT_TRUE(grid->SetRowScoreImage(L"skins\\Vandrel\\point\\Score_8.png", 1));
    EXPECT_TRUE(grid->SetRowSoftId(L"101", 1));
    // SetRowValue is the setter behind packageKey, as the check for 7 below shows. The progress
    // percentage is not set through a setter in these tests but written straight into the field.
    EXPECT_TRUE(grid->SetRowValue(7, 1));
    EXPECT_TRUE(grid->SetRowTaskId(42, 1));
    EXPECT_EQ(row1->downloadUrl, L"http://127.0.0.1:8790/pkg/a.exe");
    EXPECT_EQ(row1->iconPath, L"ico\\a.png");
    EXPECT_EQ(row1->sizeText, L"12.5 MB");
    EXPECT_EQ(row1->scoreText, L"8.5 分");
    EXPECT_EQ(row1->description, L"说明");
    EXPECT_EQ(row1->scoreImagePath, L"skins\\Vandrel\\point\\Score_8.png");
    EXPECT_EQ(row1->softIdText, L"101");
    EXPECT_EQ(row1->packageKey, 7);
    EXPECT_EQ(row1->taskId, 42);
    // Found again through the row id, as the download poll finds its row.
    EXPECT_EQ(GetGridRowFields(grid->GetRowById(L"id_1_101")), row1);
    EXPECT_TRUE(Fields(grid, 0)->downloadUrl.IsEmpty()) << "the other rows keep their own fields";
    EXPECT_EQ(Fields(grid, 2)->taskId, 0);

    // A new row in the place of a deleted one starts empty again.
    ASSERT_TRUE(grid->DeleteRow(1));
    // Position 1 puts the new row where the deleted one was. The checks fetch the fields afresh,
    // because row1 pointed into the deleted row's record and must not be used any more.
    grid->InsertRow(1, L"again");
    EXPECT_TRUE(Fields(grid, 1)->downloadUrl.IsEmpty());
    EXPECT_EQ(Fields(grid, 1)->taskId, 0);
  }
}

TEST(GridAdditions, SettersRefuseRowsThatDoNotExist) {
  ProgramDialog fx(L"<gridctrl name=\"grid\" pos=\"0,0,-0,-0\"><column/></gridctrl>", 400, 300, false);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  using Setter = std::function<BOOL(int row)>;
  // Each entry hides its value behind a call that takes only the row, so one table serves both the
  // empty and the filled grid. The values "x" and 9 differ from the empty defaults, so a write
  // that slipped through would show in the field checks at the end.
  const std::pair<const char*, Setter> setters[] = {
      {"SetRowUrl", [&](int r) { return grid->SetRowUrl(L"x", r); }},
      {"SetRowIconPath", [&](int r) { return grid->SetRowIconPath(L"x", r); }},
      {"SetRowSizeText", [&](int r) { return grid->SetRowSizeText(L"x", r); }},
      {"SetRowScoreText", [&](int r) { return grid->SetRowScoreText(L"x", r); }},
      {"SetRowDescription", [&](int r) { return grid->SetRowDescription(L"x", r); }},
      {"SetRowScoreImage", [&](int r) { return grid->SetRowScoreImage(L"x", r); }},
      {"SetRowSoftId", [&](int r) { return grid->SetRowSoftId(L"x", r); }},
      {"SetRowValue", [&](int r) { return grid->SetRowValue(9, r); }},
      {"SetRowTaskId", [&](int r) { return grid->SetRowTaskId(9, r); }},
  };
  // Row 0 is the smallest valid index elsewhere, but with no rows it is already past the end.
  for (const auto& setter : setters) EXPECT_FALSE(setter.second(0)) << setter.first << " on an empty grid";
  FillRows(grid, 2);
  // With two rows, 2 is the first index past the end and -1 the one just before the start.
  // InsertRow takes -1 as "append", but the setters must not read it that way.
  for (const auto& setter : setters)
    for (int row : {-1, 2, 3, 1000}) EXPECT_FALSE(setter.second(row)) << setter.first << " row " << row;
  // A false result alone would not prove that nothing was stored; a setter that clamped the index,
  // say 1000 to 1, would leave its value in one of these rows.
  for (int row = 0; row < 2; row++) {
    GridRowFields* f = Fields(grid, row);
    EXPECT_TRUE(f->downloadUrl.IsEmpty() && f->iconPath.IsEmpty() && f->sizeText.IsEmpty() && f->scoreText.IsEmpty() &&
                f->description.IsEmpty() && f->scoreImagePath.IsEmpty() && f->softIdText.IsEmpty())
        << "row " << row;
    EXPECT_EQ(f->packageKey, 0);
    EXPECT_EQ(f->taskId, 0);
  }
  // The last row is in range.
  EXPECT_TRUE(grid->SetRowTaskId(5, 1));
  EXPECT_EQ(Fields(grid, 1)->taskId, 5);
}

TEST(GridAdditions, RowsMadeBeforeTheHooksOrCarryingAnotherRecord) {
  ProgramDialog fx(L"<gridctrl name=\"grid\" pos=\"0,0,-0,-0\"><column/></gridctrl>", 400, 300, false);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  // The hooks are set on the class, not on this grid, so they have to be put back before the test
  // goes on. Keep anything that could leave the test early out of the lines between the two calls.
  CDuiGridCtrl::SetProgramHooks(nullptr);
  FillRows(grid, 1);
  CDuiGridCtrl::SetProgramHooks(&GetGridAdditionHooks());
  EXPECT_EQ(grid->GetRowRecord(0)->pProgramData, nullptr);
  EXPECT_TRUE(grid->SetRowUrl(L"http://a/b.exe", 0)) << "the record is made on first use";
  EXPECT_EQ(Fields(grid, 0)->downloadUrl, L"http://a/b.exe");

  // A different type derived from the same base, standing for a record that is not the grid
  // additions' own.
  struct OtherRecord : GridRowData {};
  FillRows(grid, 1);
  // The row owns its record, so reset frees the former one and takes over the new one. The setter
  // must then refuse instead of treating it as GridRowFields or replacing it; Fields still giving
  // null afterwards shows the foreign record was left in place.
  grid->GetRowRecord(1)->pProgramData.reset(new OtherRecord);
  EXPECT_FALSE(grid->SetRowUrl(L"http://a/c.exe", 1));
  EXPECT_EQ(Fields(grid, 1), nullptr);
}

namespace {
// 640 x 300 dialog, the grid 600 wide with 10 rows of 50 and "scroll-width" 8: 592 pixels of
// visible width.
std::wstring BandGrid(int header) {
  // The header height moves the rows: with 0, row 0 starts at y 0; with 24, row n starts at 24 +
  // 50 * n.
  CString xml;
  xml.Format(
      L"<mygridctrl name=\"grid\" pos=\"0,0,600,-0\" header-height=\"%d\" scroll-width=\"8\">"
      L"<column width=\"200\"/><column/></mygridctrl>",
      header);
  return std::wstring(xml.GetString());
}
}  // namespace

// The expected widths are 592 * percent / 100 rounded down: 37 gives 219.04, so 219, and 1 gives
// 5.92, so 5 and not 6. Above 100 the band stops at the full 592. The 0 case follows the 100 case,
// so it also shows that a full band disappears again.
TEST(GridAdditions, ProgressBandWidthFollowsPercentOfTheVisibleWidth) {
  struct Case {
    int percent;
    int width;  // 0: no band
  } cases[] = {{37, 219}, {1, 5}, {50, 296}, {99, 586}, {100, 592}, {0, 0}, {130, 592}};
  ProgramDialog fx(BandGrid(0), 640, 300);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  FillRows(grid, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << "%");
    // Writing the field draws nothing by itself, so the grid is told to update before the dialog
    // is rendered.
    Fields(grid, 1)->progressPercent = c.percent;
    grid->UpdateControl(TRUE);
    fx.Render();
    const int y = 75;  // row 1
    // The last band column is width - 1 and the first white one is width: at 37 percent, 218 is
    // green and 219 is white.
    if (c.width > 0) {
      EXPECT_TRUE(Near(fx.Pixel(0, y), kBandOnWhite)) << std::hex << fx.Pixel(0, y);
      EXPECT_TRUE(Near(fx.Pixel(c.width - 1, y), kBandOnWhite)) << std::hex << fx.Pixel(c.width - 1, y);
    }
    // A full band has no white column to look at, since x 592 already belongs to the 8 pixels set
    // aside for the scroll bar.
    if (c.width < 592) {
      EXPECT_TRUE(Near(fx.Pixel(c.width, y), 0xFFFFFF)) << std::hex << fx.Pixel(c.width, y);
    }
    // Exactly one row high: rows 0 and 2 stay white.
    EXPECT_TRUE(Near(fx.Pixel(2, 49), 0xFFFFFF));
    EXPECT_TRUE(Near(fx.Pixel(2, 100), 0xFFFFFF));
    // Rows 50 and 99 are the first and last lines of row 1. Column 2 lies inside even the
    // narrowest band, which covers x 0 to 4 at 1 percent.
    if (c.width > 0) {
      EXPECT_TRUE(Near(fx.Pixel(2, 50), kBandOnWhite));
      EXPECT_TRUE(Near(fx.Pixel(2, 99), kBandOnWhite));
    }
  }
}

TEST(GridAdditions, ProgressBandSitsUnderTheHeaderAndFollowsItsRowWhenScrolled) {
  ProgramDialog fx(BandGrid(24), 640, 300);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  FillRows(grid, 10);
  // Row 0 gets the full width so that x 300 lies inside its band, while row 3 at 50 percent ends
  // before x 296. That lets the samples below tell the two bands apart.
  Fields(grid, 0)->progressPercent = 100;
  Fields(grid, 3)->progressPercent = 50;
  fx.Render();
  // Row 0 right under the header (24..73), row 3 at 174..223.
  EXPECT_TRUE(Near(fx.Pixel(300, 23), 0xFFFFFF)) << "the header is not covered";
  EXPECT_TRUE(Near(fx.Pixel(300, 24), kBandOnWhite));
  EXPECT_TRUE(Near(fx.Pixel(300, 73), kBandOnWhite));
  EXPECT_TRUE(Near(fx.Pixel(300, 74), 0xFFFFFF));
  EXPECT_TRUE(Near(fx.Pixel(295, 174), kBandOnWhite));
  EXPECT_TRUE(Near(fx.Pixel(296, 174), 0xFFFFFF));
  EXPECT_TRUE(Near(fx.Pixel(100, 173), 0xFFFFFF));
  EXPECT_TRUE(Near(fx.Pixel(100, 223), kBandOnWhite));

  // Two rows down: row 0 is out of view, row 3 now lies at 74..123.
  ASSERT_TRUE(grid->ScrollRows(2));
  fx.Render();
  // Row 2 now stands in the first place and has no progress, so a band here could only be row 0's,
  // drawn at a stale position.
  EXPECT_TRUE(Near(fx.Pixel(300, 30), 0xFFFFFF)) << std::hex << fx.Pixel(300, 30);
  EXPECT_TRUE(Near(fx.Pixel(100, 74), kBandOnWhite));
  EXPECT_TRUE(Near(fx.Pixel(100, 123), kBandOnWhite));
  EXPECT_TRUE(Near(fx.Pixel(100, 124), 0xFFFFFF));
  EXPECT_TRUE(Near(fx.Pixel(100, 190), 0xFFFFFF)) << "the band left its old place";

  // The download finished: the page writes 0 and the band is gone at the next drawing.
  Fields(grid, 3)->progressPercent = 0;
  grid->UpdateControl(TRUE);
  fx.Render();
  EXPECT_TRUE(Near(fx.Pixel(100, 100), 0xFFFFFF)) << std::hex << fx.Pixel(100, 100);
}

TEST(GridAdditions, RowIconsOfAnySizeAreDrawn48By48) {
  // Declared before the dialog, so the folder is destroyed after it and the images outlast the
  // grids that show them.
  TempFolder files;
  // One image has to shrink and the other to grow to reach 48 x 48. Each is a single colour, so
  // scaling cannot change what a sample inside the icon shows.
  files.Write(L"big.bmp", MakeBmp(256, 256, [](int, int) { return 0xFF0000u; }));
  files.Write(L"small.bmp", MakeBmp(16, 16, [](int, int) { return 0x0000FFu; }));
  ProgramDialog fx(
      L"<gridctrl name=\"top\" pos=\"0,0,300,150\" scroll-width=\"0\"><column width=\"100\"/><column/></gridctrl>"
      L"<gridctrl name=\"middle\" pos=\"300,0,600,150\" scroll-width=\"0\" valign=\"middle\">"
      L"<column width=\"100\"/><column/></gridctrl>",
      640, 300);
  auto* top = fx.Find<CDuiGridCtrl>(L"top");
  auto* middle = fx.Find<CDuiGridCtrl>(L"middle");
  ASSERT_TRUE(top && middle);
  top->InsertRow(-1, L"big", -1, 0, files.Path(L"big.bmp"));
  top->InsertRow(-1, L"small", -1, 0, files.Path(L"small.bmp"));
  // The trailing arguments give this row a check box. Its icon starts at x 21, which is a box
  // width of 18 plus 3, and ends at 21 + 47 = 68.
  top->InsertRow(-1, L"checked", -1, 0, files.Path(L"big.bmp"), -1, L"", 0);
  middle->InsertRow(-1, L"small", -1, 0, files.Path(L"small.bmp"));
  // The image is already loaded when the row is inserted, before any drawing.
  ASSERT_NE(top->GetRowRecord(0)->pImage, nullptr);
  fx.Render();

  // Positions are in the dialog, not in a grid: the second grid starts at x 300, so x 324 is
  // column 24 of its icon. Most spots come in pairs on either side of an edge, which pins both the
  // place and the size.
  struct Spot {
    const char* what;
    int x, y;
    unsigned colour;
  } spots[] = {
      // 256 x 256 in row 0 (0..49): (50 - 48) / 2 + 1 = 2 below the top, x 0..47.
      {"big, above", 24, 1, 0xFFFFFF},
      {"big, first line", 24, 2, 0xFF0000},
      {"big, last line", 24, 49, 0xFF0000},
      {"big, inside", 2, 4, 0xFF0000},
      {"big, lower right", 45, 47, 0xFF0000},
      {"big, last column", 47, 25, 0xFF0000},
      {"big, right of it", 48, 25, 0xFFFFFF},
      // 16 x 16 in row 1 (50..99), valign top: 3 below the top, down to 100.
      {"small, above", 24, 52, 0xFFFFFF},
      {"small, first line", 24, 53, 0x0000FF},
      {"small, inside", 3, 56, 0x0000FF},
      {"small, lower right", 45, 97, 0x0000FF},
      {"small, right of it", 48, 75, 0xFFFFFF},
      // Row 2 has a check box: the icon starts at its width + 3.
      {"checked, left of it", 20, 125, 0xFFFFFF},
      {"checked, first column", 21, 125, 0xFF0000},
      {"checked, last column", 68, 125, 0xFF0000},
      {"checked, right of it", 69, 125, 0xFFFFFF},
      // valign middle: the small one starts 2 below the top as well.
      {"middle, above", 324, 1, 0xFFFFFF},
      {"middle, inside", 324, 3, 0x0000FF},
      {"middle, first line", 324, 2, 0x0000FF},
      {"middle, last line", 324, 49, 0x0000FF},
      {"middle, below", 324, 51, 0xFFFFFF},
  };
  // A miss does not stop the loop, so one run reports every wrong spot. White, red and blue differ
  // from each other by 255 in two channels, far more than the tolerance of 24.
  for (const Spot& s : spots) {
    unsigned seen = fx.Pixel(s.x, s.y);
    EXPECT_TRUE(Near(seen, s.colour, 24)) << s.what << " at (" << s.x << "," << s.y << "): " << std::hex << seen;
  }
}
