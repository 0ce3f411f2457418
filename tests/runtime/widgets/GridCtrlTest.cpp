// The grid: rows and cells on demand, the row under the mouse, controls embedded in cells
// (placed by their "pos", hidden out of view, deleted with their rows), the reports of check
// boxes, double clicks and embedded buttons, the program's row seams, and drawing at pixels.
#include <gtest/gtest.h>

#include "WidgetFixture.h"

using namespace testskin;
using namespace widgets;

namespace {

// 400 x 300 dialog; the grid at (0,0)-(400,250): header 20, rows 50, columns 100/100/rest.
const wchar_t kGrid[] =
    L"<div name=\"page\" pos=\"0,0,-0,-0\">"
    L"<gridctrl name=\"grid\" pos=\"0,0,400,250\" row-height=\"50\" header-height=\"20\" scroll-width=\"8\">"
    L"<columns><column title=\"name\" width=\"100\"/><column title=\"size\" width=\"100\"/><column "
    L"title=\"act\"/></columns>"
    L"</gridctrl></div>";

// The button is made with no parent or window; it gets its grid only when a test passes it to
// SetSubItemControl. The "mouseldown" notice is switched on here because one test expects
// MSG_MOUSE_LDOWN ahead of the ordinary press report.
CControlBase* MakeButton(const wchar_t* name, const wchar_t* pos) {
  CControlBase* b = DuiSystem::CreateControlByTag(L"button", nullptr, nullptr);
  b->SetName(name);
  b->SetPos(pos, FALSE);
  b->EnableEventNotify(L"mouseldown");
  return b;
}

// A control that tells when it is deleted.
class CountedText : public CDuiText {
 public:
  // One count for the whole test program, compared with absolute numbers such as 0 and 8. A test
  // must therefore leave no CountedText behind, or the next one starts from a wrong count.
  static int alive;
  CountedText() : CDuiText(nullptr, nullptr) { alive++; }
  ~CountedText() override { alive--; }
};
int CountedText::alive = 0;

// Appends rows and checks that each lands at index i, so with a count above 0 it suits an empty
// grid only; 0 adds nothing. A failed ASSERT leaves just this helper, and the calling test goes
// on.
void FillRows(CDuiGridCtrl* grid, int rows) {
  for (int i = 0; i < rows; i++) {
    CString id;
    id.Format(L"id_%d", i);
    ASSERT_EQ(grid->InsertRow(-1, id), i);
  }
}

}  // namespace

TEST(GridCtrl, AnswersToGridAndDivAndReadsColumnsFromXml) {
  DialogFixture fx(kGrid);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->IsClassTag(L"gridctrl"));
  EXPECT_TRUE(grid->IsClassTag(L"div"));
  EXPECT_FALSE(grid->IsClassTag(L"tabctrl"));
  ASSERT_EQ(grid->GetColumnCount(), 3);
  // GetCellRect is asked about row 0, so one row is added first.
  FillRows(grid, 1);
  // The last column takes what the scroll bar's width leaves: 400 - 8 - 200.
  EXPECT_EQ(grid->GetCellRect(0, 2), CRect(200, 20, 392, 70));
  // Row 0 begins under the 20-pixel header and is 50 high, which gives y 20 to 70.
  EXPECT_EQ(grid->GetCellRect(0, 0), CRect(0, 20, 100, 70));
}

TEST(GridCtrl, CellsAreMadeOnDemandAndOutOfRangeIsRefused) {
  DialogFixture fx(kGrid);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  FillRows(grid, 2);
  // A new row holds no cells. Writing column 2 of row 1 below creates cells 0 to 2 together, and
  // those not written stay with empty texts.
  EXPECT_EQ(grid->GetRowRecord(0)->vecItems.size(), 0u);
  EXPECT_TRUE(grid->SetSubItem(1, 2, L"title", L"content", TRUE));
  ASSERT_EQ(grid->GetRowRecord(1)->vecItems.size(), 3u);
  EXPECT_EQ(grid->GetItemRecord(1, 2)->strContent, CString(L"content"));
  EXPECT_TRUE(grid->GetItemRecord(1, 2)->bUseTitleFont);
  EXPECT_EQ(grid->GetItemRecord(1, 0)->strTitle, CString(L""));
  struct Bad {
    int row, column;
  } bad[] = {{2, 0}, {-1, 0}, {0, 3}, {0, -1}};
  // With 2 rows and 3 columns, each pair is one step outside the range at one end: row 2 or -1,
  // column 3 or -1.
  for (const Bad& b : bad) {
    EXPECT_FALSE(grid->SetSubItem(b.row, b.column, L"x")) << b.row << "," << b.column;
    CountedText* t = new CountedText;
    // The grid takes over the control even when it refuses the cell, and deletes it. The test must
    // not delete t itself, and the count has to be back at 0 on each pass.
    EXPECT_FALSE(grid->SetSubItemControl(b.row, b.column, t));
    EXPECT_EQ(CountedText::alive, 0) << "a refused control is not leaked";
  }
  EXPECT_EQ(grid->GetRowRecord(2), nullptr);
  EXPECT_EQ(grid->GetRowRecord(-1), nullptr);
  EXPECT_EQ(grid->GetRowById(L"id_1"), grid->GetRowRecord(1));
  EXPECT_EQ(grid->GetRowById(L"id_9"), nullptr);
  // Inserting in front moves the others down.
  EXPECT_EQ(grid->InsertRow(0, L"first", -1, 0, L"", -1, L"", 1), 0);
  // The ids travel with their rows: id_0 was at index 0 and is found at 1 after the insertion. Its
  // check state of -1 moves with it, while the new row carries the 1 passed as the last argument.
  EXPECT_EQ(grid->GetRowIndexById(L"id_0"), 1);
  EXPECT_EQ(grid->GetRowRecord(0)->nCheck, 1);
  EXPECT_EQ(grid->GetRowRecord(1)->nCheck, -1);
}

TEST(GridCtrl, HotRowFollowsTheMouse) {
  DialogFixture fx(kGrid);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetHotRow(), 0) << "an empty grid answers 0";
  FillRows(grid, 3);
  EXPECT_EQ(grid->GetHotRow(), -1);
  // Three rows cover y 20 to 170, so 69 is the last line of row 0 and 70 the first of row 1.
  struct Case {
    int x, y, row;
  } cases[] = {{50, 30, 0},
               {50, 69, 0},
               {50, 70, 1},
               {300, 160, 2},
               {50, 10, -1} /* header */,
               {50, 200, -1} /* below the last row */,
               {50, 280, -1} /* outside the grid */};
  for (const Case& c : cases) {
    fx.Move(c.x, c.y);
    EXPECT_EQ(grid->GetHotRow(), c.row) << c.x << "," << c.y;
  }
  FillRows(grid, 0);
  // Five more rows make 400 pixels in a 230-pixel body, without which ScrollRows would have
  // nothing to scroll. They are inserted directly because FillRows counts its expected index from
  // 0; the repeated id is accepted.
  for (int i = 3; i < 8; i++) grid->InsertRow(-1, L"more");
  fx.Move(50, 80);
  ASSERT_TRUE(grid->ScrollRows(1));  // scrolling does not move the mouse; the next move tells
  fx.Move(50, 81);
  // The row follows from the scrolled position: (81 - 20 + 50) / 50 gives 2, whereas the same
  // place was row 1 before the scroll.
  EXPECT_EQ(grid->GetHotRow(), 2);
}

TEST(GridCtrl, EmbeddedControlsArePlacedByPosInsideTheirCell) {
  DialogFixture fx(kGrid);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  FillRows(grid, 2);
  // A plain number counts from the cell's left or top, a negative one from its right or bottom,
  // and "+" gives a size. In cell (0,2), which is (200,20)-(392,70), "-103" becomes x 289 and the
  // bottom 52 becomes y 72: two pixels past the cell, as the rectangle is not clipped.
  struct Case {
    const wchar_t* pos;
    int row, column;
    CRect expected;
  } cases[] = {
      {L"-103, 20, -13, 52", 0, 2, CRect(392 - 103, 40, 392 - 13, 72)},
      {L"98, 28, 114, 44", 1, 2, CRect(298, 98, 314, 114)},
      {L"30, 30, 92, 43", 1, 0, CRect(30, 100, 92, 113)},
      {L"10,5,+20,+10", 0, 1, CRect(110, 25, 130, 35)},
      {L"", 0, 0, CRect(0, 20, 100, 70)},  // no pos: the whole cell
  };
  for (const Case& c : cases) {
    CControlBase* b = MakeButton(L"b", c.pos);
    ASSERT_TRUE(grid->SetSubItemControl(c.row, c.column, b));
    EXPECT_EQ(b->GetParentControl(), grid);
    EXPECT_EQ(b->GetRect(), c.expected) << c.pos;
  }
  // The position text comes back as it was given, spaces included, and not as the computed
  // rectangle. The last index picks among the controls of one cell; this cell has one, so index 1
  // finds nothing.
  EXPECT_EQ(grid->GetSubItemControl(1, 2, 0)->GetPosStr(), CString(L"98, 28, 114, 44"));
  EXPECT_EQ(grid->GetSubItemControl(1, 2, 1), nullptr);
}

TEST(GridCtrl, ControlsOfRowsOutOfViewAreHiddenAndFollowTheirRows) {
  DialogFixture fx(kGrid);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  FillRows(grid, 10);  // 500 px of rows in a 230 px body
  for (int r = 0; r < 10; r++) ASSERT_TRUE(grid->SetSubItemControl(r, 2, MakeButton(L"act", L"10,10,+20,+20")));
  // Comparing with FALSE turns the BOOL into a bool, so that EXPECT_EQ can set it against the row
  // conditions below.
  auto visible = [&](int row) { return grid->GetSubItemControl(row, 2, 0)->IsControlVisible() != FALSE; };
  // Rows 0..4 reach into the body (row 4 begins at 220 of 230).
  for (int r = 0; r < 10; r++) EXPECT_EQ(visible(r), r <= 4) << "row " << r;
  // 500 pixels of rows less the 230 of the body.
  EXPECT_EQ(grid->GetMaxScrollPos(), 270);
  EXPECT_TRUE(grid->ScrollRows(3));
  EXPECT_EQ(grid->GetScrollPos(), 150);
  // At offset 150 the body shows content from 150 to 380. Row 7 starts at 350 and is still partly
  // in view, row 8 starts at 400 and is not.
  for (int r = 0; r < 10; r++) EXPECT_EQ(visible(r), r >= 3 && r <= 7) << "row " << r;
  // Header 20, row 3 at the top of the body, and the 10 of the button's own "pos".
  EXPECT_EQ(grid->GetSubItemControl(3, 2, 0)->GetRect().top, 30);
  // The wheel over a button of a row scrolls the grid (one row per notch).
  fx.Wheel(215, 35, true);
  EXPECT_EQ(grid->GetScrollPos(), 200);
  // A position past the end is cut to the maximum. At 270 row 9 starts 180 pixels into the body,
  // while row 4 ended at 250 and is gone.
  grid->SetScrollPos(10000);
  EXPECT_EQ(grid->GetScrollPos(), 270);
  EXPECT_TRUE(visible(9));
  EXPECT_FALSE(visible(4));
  // Row 5 now lies half under the header; its button is hit where it shows.
  CControlBase* hit = grid->HitTestControl(CPoint(215, 25));
  // Row 5 spans y 0 to 50 here and its button y 10 to 30, of which the header covers the part
  // above 20. The point at y 25 is in the part that shows.
  EXPECT_EQ(hit, grid->GetSubItemControl(5, 2, 0));
}

TEST(GridCtrl, DeletingRowsDeletesTheirControls) {
  DialogFixture fx(kGrid);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  FillRows(grid, 4);
  for (int r = 0; r < 4; r++)
    for (int k = 0; k < 2; k++) ASSERT_TRUE(grid->SetSubItemControl(r, k, new CountedText));
  EXPECT_EQ(CountedText::alive, 8);
  EXPECT_EQ(grid->GetControls().size(), 8u);
  // The control has no "pos" and fills cell (0,0), so the mouse is over a control that
  // DeleteAllRows later destroys.
  fx.Move(50, 30);  // the dialog's hover control must not dangle afterwards
  EXPECT_TRUE(grid->DeleteRow(1));
  EXPECT_EQ(CountedText::alive, 6);
  EXPECT_EQ(grid->GetRowIndexById(L"id_2"), 1);
  // Three rows are left, so index 3 is just past the end.
  EXPECT_FALSE(grid->DeleteRow(3));
  grid->DeleteAllRows();
  EXPECT_EQ(CountedText::alive, 0);
  EXPECT_EQ(grid->GetRowCount(), 0);
  EXPECT_TRUE(grid->GetControls().empty());
  EXPECT_EQ(grid->GetHotRow(), 0);
  // Moving and clicking where the deleted controls were makes the dialog deal with the control it
  // had under the mouse; a stale pointer would be used here.
  fx.Move(60, 40);
  fx.Click(60, 40);
}

TEST(GridCtrl, ButtonInARowReportsMouseDownThenPressToThePageHandlerOnly) {
  DialogFixture fx(kGrid);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  auto* mainHandler = new RecordingHandler;
  auto* pageHandler = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, mainHandler, L"", FALSE);
  // The button lies in the grid, and the grid in the div "page", so this handler is the nearer
  // one. The handler registered with an empty name must hear nothing of the button.
  ASSERT_NE(DuiSystem::RegisterHandler(fx.dlg, pageHandler, L"page", FALSE), 0);
  FillRows(grid, 3);
  for (int r = 0; r < 3; r++)
    ASSERT_TRUE(grid->SetSubItemControl(r, 2, MakeButton(L"SetupSoft", L"-103, 10, -13, 40")));
  // Row 1's button: cell (200,70)-(392,120), button (289,80)-(379,110).
  int hotAtPress = -2;
  fx.Press(300, 90);
  // Read between press and release, since a handler called during the press needs the row to be
  // known by then. The starting value -2 is neither a row nor the -1 for no row.
  hotAtPress = grid->GetHotRow();
  fx.Release(300, 90);
  EXPECT_EQ(hotAtPress, 1);
  // Only the button's own messages are kept, in order of arrival, so reports under other names do
  // not disturb the comparison.
  std::vector<UINT> codes;
  for (const Received& m : pageHandler->messages)
    if (m.name == L"SetupSoft") codes.push_back(m.msg);
  EXPECT_EQ(codes, (std::vector<UINT>{MSG_MOUSE_LDOWN, MSG_BUTTON_DOWN, MSG_BUTTON_UP}));
  // The three buttons share one name; the control id is what shows that the one in row 1 reported.
  EXPECT_EQ(pageHandler->messages[0].uID, grid->GetSubItemControl(1, 2, 0)->GetID());
  EXPECT_EQ(mainHandler->Count(L"SetupSoft", MSG_MOUSE_LDOWN) + mainHandler->Count(L"SetupSoft", MSG_BUTTON_DOWN), 0u);
  EXPECT_EQ(grid->GetHotRow(), 1);
}

TEST(GridCtrl, CheckBoxesReportFourAndRowsReportDoubleClicks) {
  DialogFixture fx(kGrid);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, h, L"page", FALSE);
  // The last argument is the check state: 0 gives an empty box, 1 a ticked one, -1 no box at all.
  grid->InsertRow(-1, L"a", -1, 0, L"", -1, L"", 0);
  grid->InsertRow(-1, L"b", -1, 0, L"", -1, L"", -1);
  // The check box sits at the row's left, centred: (2, 37)-(17, 52) for row 0.
  fx.Click(8, 45);
  ASSERT_EQ(h->Count(L"grid", MSG_BUTTON_CHECK), 1u);
  EXPECT_EQ(grid->GetRowCheck(0), 1);
  // The press may bring other reports too, so the check report is looked for at both ends of the
  // list. The reference points into the vector and must be used before the next click, which can
  // add messages and move the elements.
  const Received& m = h->messages.back().msg == MSG_BUTTON_CHECK ? h->messages.back() : h->messages.front();
  // wParam carries the row and lParam the new check state.
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_EQ(m.lParam, 1);
  fx.Click(8, 45);
  EXPECT_EQ(grid->GetRowCheck(0), 0);
  EXPECT_EQ(h->Count(L"grid", MSG_BUTTON_CHECK), 2u);
  // Row 1 has no check box: the same place is an ordinary press.
  fx.Click(8, 95);
  EXPECT_EQ(h->Count(L"grid", MSG_BUTTON_CHECK), 2u);
  EXPECT_EQ(grid->GetSelectedRow(), 1);
  fx.DoubleClick(150, 95);
  ASSERT_EQ(h->Count(L"grid", MSG_BUTTON_DBLCLK), 1u);
  for (const Received& r : h->messages) {
    if (r.msg == MSG_BUTTON_DBLCLK) {
      EXPECT_EQ(r.wParam, 1u);
    }
  }
}

namespace {
// Data the program hangs on each row. The row owns it through pProgramData, so the count of living
// objects shows whether it goes when its row goes.
struct ProgramRow : GridRowData {
  static int alive;
  int percent = 0;
  ProgramRow() { alive++; }
  ~ProgramRow() override { alive--; }
};
int ProgramRow::alive = 0;
std::vector<std::pair<CString, int>> g_drawOrder;  // row id, step (0 underlay, 1 image)

GridRowData* MakeProgramRow(CDuiGridCtrl&, GridRow&) { return new ProgramRow; }
// The cast holds because MakeProgramRow is the hook that creates the data. The step is recorded
// before the early return, so a row at 0 percent still counts in the draw order. Width is a share
// of the grid less its scroll bar: 50 * (400 - 8) / 100 = 196.
void DrawBand(CDuiGridCtrl& grid, Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow) {
  g_drawOrder.push_back({row.strId, 0});
  auto* data = static_cast<ProgramRow*>(row.pProgramData.get());
  int width = data->percent * (grid.GetRect().Width() - grid.GetGridScrollWidth()) / 100;
  if (width <= 0) return;
  Gdiplus::SolidBrush brush(0xFF00FF00);
  g.FillRectangle(&brush, rcRow.left, rcRow.top, width, grid.GetRowHeight());
}
// Draws nothing and sets the content's left edge to where the image would have begun, so no room
// is kept for an image.
BOOL DrawNoImage(CDuiGridCtrl&, Gdiplus::Graphics&, const GridRow& row, const CRect&, int imageLeft, int& contentLeft) {
  g_drawOrder.push_back({row.strId, 1});
  contentLeft = imageLeft;
  return TRUE;
}
}  // namespace

TEST(GridCtrl, ProgramSeamsLiveWithRowsAndDrawFirst) {
  // The grid class is handed a pointer to the hooks, so they are static and outlast the fixture.
  // They are set before the rows are inserted, because a row's data is made at insertion.
  static GridProgramHooks hooks;
  hooks.pfCreateRowData = &MakeProgramRow;
  hooks.pfDrawRowUnderlay = &DrawBand;
  hooks.pfDrawRowImage = &DrawNoImage;
  CDuiGridCtrl::SetProgramHooks(&hooks);
  {
    DialogFixture fx(kGrid);
    auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
    ASSERT_NE(grid, nullptr);
    FillRows(grid, 6);
    EXPECT_EQ(ProgramRow::alive, 6);
    static_cast<ProgramRow*>(grid->GetRowRecord(0)->pProgramData.get())->percent = 50;
    static_cast<ProgramRow*>(grid->GetRowRecord(1)->pProgramData.get())->percent = 100;
    static_cast<ProgramRow*>(grid->GetRowRecord(5)->pProgramData.get())->percent = 100;
    // Drops the steps of any painting done before, so that the ten entries counted below come from
    // this one rendering.
    g_drawOrder.clear();
    fx.Render();
    // Rows 0..4 are in view; each draws its underlay before its image step.
    ASSERT_EQ(g_drawOrder.size(), 10u);
    for (int r = 0; r < 5; r++) {
      EXPECT_EQ(g_drawOrder[2 * r].second, 0);
      EXPECT_EQ(g_drawOrder[2 * r + 1].second, 1);
    }
    // 50 % of 392 pixels: the band ends at x 196; the header above it stays white.
    EXPECT_TRUE(Near(fx.Pixel(100, 45), 0x00FF00));
    EXPECT_TRUE(Near(fx.Pixel(195, 45), 0x00FF00));
    EXPECT_TRUE(Near(fx.Pixel(197, 45), 0xFFFFFF));
    // This point is in row 2, whose percent is still 0, so no band is drawn there.
    EXPECT_TRUE(Near(fx.Pixel(100, 125), 0xFFFFFF));
    grid->SetScrollPos(grid->GetMaxScrollPos());  // 70: row 1 at 0..50, row 5 at 200..250
    fx.Render();
    // A band of 100 percent is 392 wide, which makes x 391 its last column.
    EXPECT_TRUE(Near(fx.Pixel(391, 245), 0x00FF00));
    EXPECT_TRUE(Near(fx.Pixel(100, 25), 0x00FF00));
    // Row 1 reaches up to y 0 at this offset, and its band would cover y 15 if drawing were not
    // limited to the body.
    EXPECT_FALSE(Near(fx.Pixel(100, 15), 0x00FF00)) << "rows are cut at the header";
    grid->DeleteRow(0);
    EXPECT_EQ(ProgramRow::alive, 5);
    grid->DeleteAllRows();
    EXPECT_EQ(ProgramRow::alive, 0);
  }
  // The hooks belong to the class, not to one grid, so they are taken away for the tests that
  // follow. The inner block ends first, so the fixture is destroyed while they are still set.
  CDuiGridCtrl::SetProgramHooks(nullptr);
}

TEST(GridCtrl, DrawsRowColoursHoverAndCheckBoxesAtChosenPixels) {
  DialogFixture fx(
      L"<gridctrl name=\"grid\" pos=\"10,10,210,110\" row-height=\"20\" header-height=\"0\" "
      L"scroll-width=\"0\" crrowhover=\"000000\" bk-transparent=\"255\"><column width=\"0\"/></gridctrl>");
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  grid->InsertRow(-1, L"r0", -1, 0, L"", -1, L"", -1, 0xFFFF0000);
  grid->InsertRow(-1, L"r1", -1, 0, L"", -1, L"", 1, 0xFF0000FF);
  grid->InsertRow(-1, L"r2");
  fx.Move(150, 55);  // over row 2: drawn with the (opaque black) hover colour
  fx.Render();
  // Without a header the rows lie at y 10, 30 and 50, each 20 high, so 29 and 30 are the two sides
  // of a row boundary. The box of row 1 starts 2 pixels inside the grid, and (13,45) falls near
  // its lower left corner, clear of the blue around it.
  struct Probe {
    int x, y;
    unsigned rgb;
    const char* what;
  } probes[] = {
      {5, 5, 0xFFFFFF, "outside the grid"},           {100, 15, 0xFF0000, "row 0 back colour"},
      {100, 29, 0xFF0000, "row 0 last line"},         {100, 30, 0x0000FF, "row 1 back colour"},
      {150, 55, 0x000000, "row 2 hovered"},           {150, 75, 0xFFFFFF, "below the rows"},
      {13, 45, 0xFFFFFF, "inside row 1's check box"},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(fx.Pixel(p.x, p.y), p.rgb)) << p.what << " " << std::hex << fx.Pixel(p.x, p.y);
}

TEST(GridCtrl, TheScrollBarShowsWhenRowsOverflowAndMovesTheRows) {
  DialogFixture fx(kGrid);
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, h, L"", FALSE);
  FillRows(grid, 4);  // 200 px in a 230 px body: no bar
  EXPECT_NE(grid->HitTestControl(CPoint(396, 240)), nullptr);
  // The point is in the 8-pixel strip kept for the bar, x 392 to 400. While the rows fit, the grid
  // itself answers there; the same point finds the bar once there are 20 rows.
  EXPECT_EQ(grid->HitTestControl(CPoint(396, 240)), grid);
  FillRows(grid, 0);
  for (int i = 4; i < 20; i++) grid->InsertRow(-1, L"more");
  CControlBase* bar = grid->HitTestControl(CPoint(396, 240));
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(bar, grid);
  EXPECT_TRUE(bar->IsClassTag(L"scrollv"));
  // A press on the track under the thumb moves a page: the body's height.
  fx.Click(396, 240);
  EXPECT_EQ(grid->GetScrollPos(), 230);
  // 230 / 50 rounded down: row 4 is the first one partly in view.
  EXPECT_EQ(grid->GetFirstVisibleRow(), 4);
  EXPECT_EQ(h->messages.size(), 0u) << "the grid's own bar reports to nobody";
}

TEST(GridCtrl, RowImagesAndCutOffTitlesTips) {
  // Declared before the dialog so that it is destroyed after it, and the image file stays in place
  // while the grid lives.
  TempFolder files;
  files.Write(L"icon.bmp", MakeBmp(10, 10, [](int, int) { return 0xFF0000u; }));
  DialogFixture fx(
      L"<gridctrl name=\"grid\" pos=\"0,0,300,200\" row-height=\"50\" scroll-width=\"0\">"
      L"<column width=\"100\"/><column/></gridctrl>");
  auto* grid = fx.Find<CDuiGridCtrl>(L"grid");
  ASSERT_NE(grid, nullptr);
  grid->InsertRow(-1, L"plain", -1, 0, files.Path(L"icon.bmp"));
  grid->InsertRow(-1, L"checked", -1, 0, files.Path(L"icon.bmp"), -1, L"", 0);
  grid->InsertRow(-1, L"missing", -1, 0, files.Path(L"none.bmp"));
  EXPECT_NE(grid->GetRowRecord(0)->pImage, nullptr);
  EXPECT_EQ(grid->GetRowRecord(0)->pImage, grid->GetRowRecord(1)->pImage) << "one image per path";
  // An image that cannot be loaded does not stop the row from being inserted; the row just has no
  // image, and the rendering below has to cope with that.
  EXPECT_EQ(grid->GetRowRecord(2)->pImage, nullptr);
  fx.Render();
  // A small image in a row that is not middle-aligned sits 3 pixels below the row's top, at the
  // row's left or after the check box.
  EXPECT_TRUE(Near(fx.Pixel(5, 8), 0xFF0000));
  EXPECT_TRUE(Near(fx.Pixel(5, 2), 0xFFFFFF));
  // The image is 10 pixels wide from the row's left edge, so x 12 is already past it. In row 1 the
  // check box takes that place and the image moves right, to where x 26 is inside it.
  EXPECT_TRUE(Near(fx.Pixel(12, 8), 0xFFFFFF));
  EXPECT_TRUE(Near(fx.Pixel(26, 58), 0xFF0000));

  // Tooltips only for titles wider than their cell.
  ASSERT_TRUE(grid->SetSubItem(0, 0, L"一个非常非常非常长的软件名称，远远超过一百像素"));
  ASSERT_TRUE(grid->SetSubItem(0, 1, L"短"));
  // Column 0 is 100 pixels wide and column 1 gets the other 200. Both points are in row 0, so only
  // the title's width against its cell makes the difference.
  fx.Move(50, 25);
  EXPECT_EQ(fx.dlg->GetTooltipOwner(), grid);
  fx.Move(200, 25);
  EXPECT_EQ(fx.dlg->GetTooltipOwner(), nullptr);
}
