// The tree-list's layout pass and drawing: row rectangles of the two heights, collapsed groups,
// check-box places by "valign" and toggle, the scroll bar and offset, and pixels of the progress
// fill, icons, toggles, check boxes, separators and the background.
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace treetest;
using widgets::Near;

namespace {

// Row rectangles end here, while the cells of the last column still run to 400, so the two kinds
// are compared with different right edges.
const int kW = 392;  // 400 less the 8-pixel scroll bar

// Passes an empty title, so the node starts without cells. A check of -1 means no check box, 0 an
// unchecked and 1 a checked one; parent 0 means the top level. The result is the new handle.
int Add(CDuiMyTreeCtrl* tree, int parent, const wchar_t* id, int check = -1, const CString& image = L"") {
  return tree->InsertNode(parent, id, L"", FALSE, -1, 0, image, -1, L"", check, 0);
}

// Makes a control to be handed to a cell with SetSubItemControl; its rectangle after Render shows
// where drawing put the cell's text start. Once embedded it belongs to the tree, which deletes it
// along with its row.
CControlBase* Marker(const wchar_t* pos) {
  CControlBase* c = DuiSystem::CreateControlByTag(L"text", nullptr, nullptr);
  c->SetPos(pos, FALSE);
  return c;
}

}  // namespace

// A top-level row is 30 high and a child row 50, so the three rows lie at 0..30, 30..80 and
// 80..130, and the total is 130.
TEST(TreeLayout, RowsOfTheTwoHeightsAndACollapsedGroup) {
  TreeDialog t(L"", L"<column width=\"100\"/><column/>", false);
  ASSERT_NE(t.tree, nullptr);
  int top = Add(t.tree, 0, L"top");
  int a = Add(t.tree, top, L"a");
  int b = Add(t.tree, top, L"b");
  CControlBase* button = Marker(L"0,0,20,20");
  ASSERT_TRUE(t.tree->SetSubItemControl(b, 1, button));
  t.Render();
  EXPECT_EQ(t.tree->GetNode(top)->rcRow, CRect(0, 0, kW, 30));
  EXPECT_EQ(t.tree->GetNode(a)->rcRow, CRect(0, 30, kW, 80));
  EXPECT_EQ(t.tree->GetNode(b)->rcRow, CRect(0, 80, kW, 130));
  EXPECT_EQ(t.tree->GetSubItem(b, 1)->rect, CRect(100, 80, 400, 130)) << "cells take their row's top and bottom";
  EXPECT_EQ(t.tree->GetTotalRowsHeight(), 130);
  EXPECT_EQ(t.tree->GetVisibleRowCount(), 3);
  EXPECT_TRUE(button->GetVisible());
  // The pos 0,0,20,20 is moved to the column's left edge at 100 and to one pixel below the row's
  // top, 80 + 1, and keeps its size.
  EXPECT_EQ(button->GetRect(), CRect(100, 81, 120, 101)) << "placed by its pos from the cell's text start";

  // No Render follows until the group is open again, so the hidden flags, the height and the
  // button's visibility must be brought up to date by the toggle itself.
  t.tree->ToggleNode(top);
  EXPECT_TRUE(t.tree->GetNode(top)->collapsed);
  EXPECT_TRUE(t.tree->GetNode(a)->hidden);
  EXPECT_TRUE(t.tree->GetNode(b)->hidden);
  EXPECT_EQ(t.tree->GetVisibleRowCount(), 1);
  EXPECT_EQ(t.tree->GetTotalRowsHeight(), 30);
  EXPECT_FALSE(button->GetVisible()) << "the controls of hidden rows are hidden";
  t.tree->ToggleNode(a);  // no children: nothing
  EXPECT_FALSE(t.tree->GetNode(a)->collapsed);

  // A row added under the collapsed group is hidden with it.
  int c = Add(t.tree, top, L"c");
  EXPECT_TRUE(t.tree->GetNode(c)->hidden);
  // Opens the collapsed parent on the way, after which the group row and its three children count
  // as visible.
  EXPECT_TRUE(t.tree->EnsureNodeVisible(c));
  EXPECT_FALSE(t.tree->GetNode(top)->collapsed);
  EXPECT_EQ(t.tree->GetVisibleRowCount(), 4);
  EXPECT_FALSE(t.tree->EnsureNodeVisible(999));
  t.tree->ExpandNode(top, FALSE);
  EXPECT_TRUE(t.tree->GetNode(top)->collapsed);
  t.tree->ExpandNode(c, TRUE);
  EXPECT_FALSE(t.tree->GetNode(top)->collapsed) << "expanding a node opens its ancestors";
  t.Render();
  EXPECT_TRUE(button->GetVisible());
}

// Left is 15 plus 16 for each toggle place: one per level, and one more for a node with children.
// So c at level 1 has 15 + 16 = 31, and e at level 1 with a child has 15 + 32 = 47. The group's
// box is centred plus 1, (30 - 16) / 2 + 1 = 8. Child rows use 3, or (50 - 16) / 2 + 1 = 18 with
// valign middle. Turning show-Toggle off removes the indentation although the image is still set.
TEST(TreeLayout, CheckBoxPlacesFollowToggleAndVAlign) {
  struct Case {
    const wchar_t* attributes;
    int left[4];  // G, c (leaf under G), e (under G, with a child), f (leaf under e)
    int top[4];   // below the row's top
  } cases[] = {
      {L"img-check=\"skin:check\"", {15, 15, 15, 15}, {8, 3, 3, 3}},
      {L"img-check=\"skin:check\" valign=\"middle\"", {15, 15, 15, 15}, {8, 18, 18, 18}},
      {L"img-check=\"skin:check\" img-toggle=\"skin:toggle\"", {31, 31, 47, 47}, {8, 3, 3, 3}},
      {L"img-check=\"skin:check\" img-toggle=\"skin:toggle\" show-Toggle=\"0\"", {15, 15, 15, 15}, {8, 3, 3, 3}},
  };
  for (const Case& k : cases) {
    TreeDialog t(k.attributes, L"<column width=\"100\"/>", false);
    ASSERT_NE(t.tree, nullptr);
    int g = Add(t.tree, 0, L"G", 0);
    int c = Add(t.tree, g, L"c", 0);
    int e = Add(t.tree, g, L"e", 1);
    // With toggles shown, e moves from 31 to 47 once it has this child, so adding a row has to lay
    // out earlier rows again.
    int f = Add(t.tree, e, L"f", 0);
    int none = Add(t.tree, g, L"none");
    int handles[4] = {g, c, e, f};
    for (int i = 0; i < 4; i++) {
      const MyTreeNode* node = t.tree->GetNode(handles[i]);
      EXPECT_EQ(node->rcCheck.left, k.left[i]) << testskin::Utf8(k.attributes) << " node " << i;
      EXPECT_EQ(node->rcCheck.top - node->rcRow.top, k.top[i]) << testskin::Utf8(k.attributes) << " node " << i;
      EXPECT_EQ(node->rcCheck.Width(), 16);
    }
    EXPECT_TRUE(t.tree->GetNode(none)->rcCheck.IsRectEmpty()) << "no check box, no place";
  }
  // Without a check-box image nothing shows a check box.
  TreeDialog plain(L"", L"", false);
  int n = Add(plain.tree, 0, L"n", 1);
  EXPECT_TRUE(plain.tree->GetNode(n)->rcCheck.IsRectEmpty());
}

TEST(TreeLayout, ScrollBarOffsetAndTheFirstDrawnRow) {
  TreeDialog t(L"", L"<column width=\"100\"/><column/>", false);
  ASSERT_NE(t.tree, nullptr);
  AddRows(t.tree, 0, 5, L"fit");
  t.Render();
  CDuiScroll* bar = t.tree->GetVScrollBar();
  EXPECT_FALSE(bar->GetVisible()) << "150 pixels of rows fit in 300";
  EXPECT_EQ(t.tree->GetScrollOffset(), 0);
  bar->SetCurrentPos(40);  // a stale position while everything fits
  t.tree->UpdateControl(TRUE);
  t.Render();
  EXPECT_EQ(t.tree->GetScrollOffset(), 0);
  EXPECT_EQ(bar->GetCurrentPos(), 0);

  t.tree->DeleteAllNodes();
  AddRows(t.tree, 0, 20, L"r");  // 20 top-level rows of 30: 600 pixels
  std::vector<CControlBase*> markers;
  for (int row = 0; row < 20; row++) {
    markers.push_back(Marker(L"0,0,10,10"));
    ASSERT_TRUE(t.tree->SetSubItemControl(t.tree->GetNodeByRow(row)->handle, 0, markers.back()));
  }
  t.Render();
  EXPECT_TRUE(bar->GetVisible());
  EXPECT_EQ(bar->GetMaxRange(), 600) << "the range is the rows' total height";
  // The offset is (600 - 300) * pos / 600 in integers, the first drawn row is offset / 30, and a
  // marker's top is its row's top + 1 - offset. For pos 62 that is offset 31, row 1 and 30 + 1 -
  // 31 = 0.
  struct Case {
    int pos, offset, firstRow, markerTop;
  } cases[] = {
      {0, 0, 0, 1},      {60, 30, 1, 1},  // the offset on the bottom of row 0: row 1 first, nothing of it above
      {62, 31, 1, 0},                     // one pixel of row 1 above the top
      {63, 31, 1, 0},                     // (600 - 300) * 63 / 600 = 31.5, truncated
      {600, 300, 10, 1},
  };
  for (const Case& c : cases) {
    // The bar's new position is followed by an update and a drawing, because the markers take
    // their places in the drawing pass.
    bar->SetCurrentPos(c.pos);
    t.tree->UpdateControl(TRUE);
    t.Render();
    EXPECT_EQ(t.tree->GetScrollOffset(), c.offset) << "pos " << c.pos;
    EXPECT_EQ(t.tree->GetFirstDrawnRow(), c.firstRow) << "pos " << c.pos;
    CControlBase* first = markers[c.firstRow];
    EXPECT_TRUE(first->GetVisible()) << "pos " << c.pos;
    EXPECT_EQ(first->GetRect().top, c.markerTop) << "pos " << c.pos;
    if (c.firstRow > 0) {
      EXPECT_FALSE(markers[c.firstRow - 1]->GetVisible()) << "rows above the band are hidden";
    }
  }
  // Rows far below the drawn band have their controls hidden; the one cut at the bottom too.
  bar->SetCurrentPos(0);
  t.tree->UpdateControl(TRUE);
  t.Render();
  EXPECT_TRUE(markers[9]->GetVisible());    // row 9: 270..300
  EXPECT_FALSE(markers[10]->GetVisible());  // row 10 starts at the bottom edge
  EXPECT_FALSE(markers[19]->GetVisible());
  // EnsureNodeVisible brings a row below into view.
  int handle = t.tree->GetNodeByRow(15)->handle;
  EXPECT_TRUE(t.tree->EnsureNodeVisible(handle));
  t.Render();
  const MyTreeNode* node = t.tree->GetNode(handle);
  // rcRow counts from the top of the whole list, not of the window, so it is compared with the
  // scroll offset. Row 15 lies at 450..480, which an offset from 180 to 450 brings fully into
  // view.
  EXPECT_GE(node->rcRow.top, t.tree->GetScrollOffset());
  EXPECT_LE(node->rcRow.bottom, t.tree->GetScrollOffset() + 300);
}

TEST(TreeDraw, ProgressFillIconsAndSeparatorsAtPixels) {
  TreeDialog t(L"img-sep=\"skin:sep\"", L"<column width=\"100\"/><column/>", false);
  ASSERT_NE(t.tree, nullptr);
  int top = Add(t.tree, 0, L"top");                            // 0..30
  int half = Add(t.tree, top, L"half");                        // 30..80
  int none = Add(t.tree, top, L"none");                        // 80..130
  int icon24 = Add(t.tree, top, L"i24", -1, t.images.icon24);  // 130..180
  Add(t.tree, top, L"i32", -1, t.images.icon32);               // 180..230
  // Written straight into the records before the Render that draws them. The fill is 392 * 50 /
  // 100 = 196 wide, so it covers x 0 to 195.
  t.tree->GetNode(half)->progressPercent = 50;
  t.tree->GetNode(none)->progressPercent = 0;
  CControlBase* after = Marker(L"0,0,5,5");
  ASSERT_TRUE(t.tree->SetSubItemControl(icon24, 0, after));
  t.Render();
  // Alpha 0x32 is 50 of 255, so red and blue of white drop to 255 - 50 = 205 = 0xCD while green
  // stays at 255.
  const unsigned white = 0xFFFFFF, green = 0xCDFFCD;  // 0x3200FF00 over white
  // Many probes sit at or just past an edge, so that a shape one pixel off fails: the icon's
  // columns are 20 to 20 + 48 - 1 = 67. The last probe is the bottom pixel line of a filled child
  // row, where a separator would show grey instead of green.
  struct Probe {
    int x, y;
    unsigned colour;
    const char* what;
  } probes[] = {
      {0, 40, green, "fill starts at the row's left"},
      {195, 40, green, "50 % of 392 is 196 pixels"},
      {196, 40, white, "and ends there"},
      {100, 79, green, "the fill is the row's height"},
      {100, 100, white, "0 % fills nothing"},
      {20, 133, 0x3366CC, "24 x 24 icon drawn 48 x 48 from x 20, 3 below the row top"},
      {67, 178, 0x3366CC, "its last pixel"},
      {19, 140, white, "nothing left of it"},
      {68, 140, white, "nothing right of it"},
      {20, 132, white, "nothing above it"},
      {20, 182, 0xCC6633, "a 32 x 32 icon in a 50-pixel row: 2 below the row top"},
      {20, 181, white, "the row's first pixel line"},
      {10, 0, 0x808080, "separator at the top-level row's top"},
      {10, 1, 0x808080, "as high as its image"},
      {10, 29, 0x808080, "and at its bottom"},
      {10, 2, white, "between them nothing"},
      {390, 0, white, "the top line stops 3 short of the drawing width"},
      {10, 30 + 49, green, "no separator under child rows"},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(t.Pixel(p.x, p.y), p.colour, 6))
        << p.what << ": at (" << p.x << "," << p.y << ") " << std::hex << t.Pixel(p.x, p.y);
  // The width that counts is the 24 of the file, not the 48 it is drawn at: 24 + 3 = 27. The top
  // is the row's top + 1, 130 + 1.
  EXPECT_EQ(after->GetRect().left, 27) << "the text start moves on by the icon's own width + 3";
  EXPECT_EQ(after->GetRect().top, 131);
}

// The frames of a strip differ in colour, so one pixel near a frame's middle tells which one was
// drawn. Toggles use frame 3 when expanded and 0 when collapsed; check boxes use 0 unchecked and 2
// checked.
TEST(TreeDraw, TogglesAndCheckBoxesShowTheirFrames) {
  TreeDialog t(L"img-toggle=\"skin:toggle\" img-check=\"skin:check\"", L"<column width=\"100\"/><column/>", false);
  ASSERT_NE(t.tree, nullptr);
  Add(t.tree, 0, L"pad");                 // 0..30: row 0 is the hot row until the mouse moves
  int open = Add(t.tree, 0, L"open", 0);  // 30..60, expanded, unchecked
  Add(t.tree, open, L"c", 1);             // 60..110, checked
  int shut = Add(t.tree, 0, L"shut", 1);  // 110..140, collapsed, checked
  // Without a child the row would draw no toggle and ToggleNode would do nothing, so this row has
  // to be added before the toggle call.
  Add(t.tree, shut, L"hidden");
  t.tree->ToggleNode(shut);
  t.Render();
  struct Probe {
    int x, y, frame;
    const char* what;
  } probes[] = {
      {8, 45, 3, "expanded toggle, centred in the row"},
      {8, 125, 0, "collapsed toggle"},
      {39, 45, 0, "unchecked box right of the toggle: 16 + 15, (30 - 16) / 2 + 1 below the top"},
      {39, 125, 2, "checked box"},
      {39, 70, 2, "checked child: one toggle in, 3 below its top"},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(t.Pixel(p.x, p.y), kFrameColors[p.frame], 6))
        << p.what << ": " << std::hex << t.Pixel(p.x, p.y) << " at (" << std::dec << p.x << "," << p.y << ")";
  // Both points are where a toggle would be centred, y 60 + 25 and 0 + 15, so white there means
  // none was drawn.
  EXPECT_TRUE(Near(t.Pixel(8, 85), 0xFFFFFF, 6)) << "a leaf draws no toggle";
  EXPECT_TRUE(Near(t.Pixel(8, 15), 0xFFFFFF, 6)) << "nor does a top-level row without children";
}

// The page's blue is mixed with white, and bk-transparent gives the share of white in percent.
// Without the attribute the result is that of 30: 255 * 0.3 = 76.5, about 77 = 0x4D for red and
// green.
TEST(TreeDraw, TheBackgroundBeneathShowsThroughByTheTransparency) {
  struct Case {
    const wchar_t* attributes;
    unsigned colour;
  } cases[] = {
      {L"", 0x4D4DFF},                      // 70 % blue over white
      {L"bk-transparent=\"0\"", 0x0000FF},  // the background itself
      {L"bk-transparent=\"100\"", 0xFFFFFF},
  };
  for (const Case& c : cases) {
    TreeDialog t(c.attributes, L"<column/>", false,
                 L"<div name=\"page\" pos=\"0,0,-0,-0\" crbk=\"0000FF\">%TREE%</div>");
    ASSERT_NE(t.tree, nullptr);
    Add(t.tree, 0, L"row");
    t.Render();
    EXPECT_TRUE(Near(t.Pixel(200, 100), c.colour, 4))
        << testskin::Utf8(c.attributes) << ": " << std::hex << t.Pixel(200, 100);
    // x 396 lies in the 8 pixels right of kW, which stay pure blue even in the case that is white
    // elsewhere.
    EXPECT_TRUE(Near(t.Pixel(396, 100), 0x0000FF, 4)) << "the scroll bar's strip is left to the background";
  }
}
