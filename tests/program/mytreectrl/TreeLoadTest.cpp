// The tree-list read from its skin description: attribute names as the skin writes them
// (mixed case), colours, images by "skin:" name, file and resource id, "font-title", and the
// "column", "node" and "item" elements with controls inside items.
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace treetest;

// The cases run in order on one tree, so a refused name is checked against the value an earlier
// case left: "Show-Toggle" fails and the toggle stays off from "TRUE", "primer-height" fails and
// the height stays 0 from "abc". For the switch, "true" in lower case or a number such as 2 turns
// on, while "yes" and "TRUE" turn off.
TEST(TreeLoad, AttributesKeepTheirCaseAndReadIntegersAndColours) {
  TreeDialog t(L"", L"", false);
  ASSERT_NE(t.tree, nullptr);
  CDuiMyTreeCtrl* tree = t.tree;
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
    HRESULT result;
    // Called after the attribute is set, not when the table is built; the lambdas refer to the
    // local tree pointer, which outlives the table.
    std::function<bool()> holds;
    const char* what;
  } cases[] = {
      {L"show-Toggle", L"0", 1, [&] { return !tree->GetShowToggle(); }, "0 turns the toggle off"},
      {L"show-Toggle", L"2", 1, [&] { return tree->GetShowToggle() != FALSE; }, "2 turns it on"},
      {L"show-Toggle", L"yes", 1, [&] { return !tree->GetShowToggle(); }, "yes turns it off"},
      {L"show-Toggle", L"true", 1, [&] { return tree->GetShowToggle() != FALSE; }, "true turns it on"},
      {L"show-Toggle", L"TRUE", 1, [&] { return !tree->GetShowToggle(); }, "TRUE turns it off"},
      {L"Show-Toggle", L"1", E_FAIL, [&] { return !tree->GetShowToggle(); }, "another case is another name"},
      {L"primer-Height", L"44", 1, [&] { return tree->GetTopRowHeight() == 44; }, "top-level row height"},
      {L"primer-Height", L"abc", 1, [&] { return tree->GetTopRowHeight() == 0; }, "no digits read as 0"},
      {L"primer-height", L"20", E_FAIL, [&] { return tree->GetTopRowHeight() == 0; }, "lower case is unknown"},
      {L"row-height", L"-7x", 1, [&] { return tree->GetChildRowHeight() == -7; }, "sign and leading digits"},
      {L"crtext", L"255,0,0", S_OK, [&] { return tree->GetTextColor() == 0xFFFF0000; }, "decimal r,g,b"},
      {L"crtext", L"00ff00", S_OK, [&] { return tree->GetTextColor() == 0xFF00FF00; }, "hex in either case"},
      {L"crhover", L"FF0000", 1, [&] { return tree->GetHoverColor() == 0xFFFF0000; }, "hex RRGGBB"},
      {L"crhover", L"#FF0000", 1, [&] { return tree->GetHoverColor() != 0xFFFF0000; }, "a number sign is no red"},
      {L"crtitle", L"128,1,2,3", 1, [&] { return tree->GetTitleColor() == 0x80010203; }, "decimal a,r,g,b"},
      {L"down-row", L"1", 1, [&] { return tree->GetKeepDownRow() != FALSE; }, "down-row"},
      {L"no-such", L"1", E_FAIL, [] { return true; }, "unknown names fail"},
  };
  for (const Case& c : cases) {
    // With TRUE as the last argument the accepted names give 1, except crtext, which gives S_OK. A
    // colour of three numbers gets an alpha of FF, and one of four starts with the alpha:
    // 128,1,2,3 becomes 0x80010203.
    EXPECT_EQ(tree->SetAttribute(c.name, c.value, TRUE), c.result) << c.what;
    EXPECT_TRUE(c.holds()) << c.what;
  }
}

// The order of the cases matters. Loading "skin:check" and then failing with "skin:absent" shows
// that a name that cannot be loaded drops the earlier image and leaves a frame of 0 x 0. An empty
// value fails too, but keeps the separator loaded before at 40 x 2; "4711" then clears it.
TEST(TreeLoad, ImagesBySkinNameFileAndResourceIdAndTheTitleFont) {
  TreeDialog t(L"", L"", false);
  ASSERT_NE(t.tree, nullptr);
  CDuiMyTreeCtrl* tree = t.tree;
  struct Case {
    const wchar_t* name;
    CString value;
    // On success the result follows this flag, 1 with TRUE and 0 with FALSE. Failure gives E_FAIL
    // with either.
    BOOL loading;
    HRESULT result;
    std::function<CSize()> frame;
    // The same strip of 96 x 16 gives different frames by the attribute it is loaded for: 96 / 6 =
    // 16 wide for the check box and toggle, 96 / 8 = 12 for the collapse image. The separator is
    // taken whole.
    CSize expected;
  } cases[] = {
      {L"img-check", L"skin:check", TRUE, 1, [&] { return tree->GetCheckFrame(); }, CSize(16, 16)},
      {L"img-check", L"skin:absent", TRUE, E_FAIL, [&] { return tree->GetCheckFrame(); }, CSize(0, 0)},
      {L"img-toggle", t.images.check, FALSE, 0, [&] { return tree->GetToggleFrame(); }, CSize(16, 16)},
      {L"img-collapse", t.images.check, TRUE, 1, [&] { return tree->GetCollapseFrame(); }, CSize(12, 16)},
      {L"img-sep", L"skin:sep", TRUE, 1, [&] { return tree->GetSeparatorFrame(); }, CSize(40, 2)},
      {L"img-sep", L"", TRUE, E_FAIL, [&] { return tree->GetSeparatorFrame(); }, CSize(40, 2)},
      {L"img-sep", L"4711", TRUE, E_FAIL, [&] { return tree->GetSeparatorFrame(); }, CSize(0, 0)},
      {L"img-toggle", L"no\\such.png", FALSE, E_FAIL, [&] { return tree->GetToggleFrame(); }, CSize(0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree->SetAttribute(c.name, c.value, c.loading), c.result)
        << testskin::Utf8(c.name) << "=" << testskin::Utf8(c.value);
    CSize frame = c.frame();
    EXPECT_EQ(frame.cx, c.expected.cx) << testskin::Utf8(c.name) << "=" << testskin::Utf8(c.value);
    EXPECT_EQ(frame.cy, c.expected.cy) << testskin::Utf8(c.name) << "=" << testskin::Utf8(c.value);
  }
  // Read before the failing call so that the face can be compared afterwards; an unknown font name
  // must leave the title font as it was.
  CString defaultFace = tree->GetTitleFontFace();
  EXPECT_EQ(tree->GetTitleFontSize(), 12);
  EXPECT_EQ(tree->SetAttribute(L"font-title", L"nothing", TRUE), E_FAIL);
  EXPECT_EQ(tree->GetTitleFontFace(), defaultFace);
  EXPECT_EQ(tree->SetAttribute(L"font-title", L"title", TRUE), 1);
  EXPECT_EQ(tree->SetAttribute(L"font-title", L"title", FALSE), 0);
  EXPECT_EQ(tree->GetTitleFontSize(), 14);
  EXPECT_EQ(tree->GetTitleFontStyle(), (int)Gdiplus::FontStyleBold);
}

// An item's position under its node chooses its column, so the third item of "unchecked" has
// nowhere to go with two columns. The text [GROUP] is replaced wherever it stands in titles, links
// and link actions.
TEST(TreeLoad, ColumnsNodesItemsAndTheirControls) {
  TreeDialog t(L"image=\"skin:check\" img-count=\"6\" img-toggle=\"skin:toggle\"",
               L"<column title=\"[GROUP]\" width=\"120\" crtext=\"10,20,30\"/>"
               L"<column title=\"名称\" width=\"\"/>"
               L"<node id=\"g\" crtext=\"FF0000\" crback=\"00FF00\">"
               L"  <item title=\"[GROUP]一\" font-title=\"1\"/>"
               L"  <node id=\"noCheck\" check=\"\" image=\"3\"><item title=\"a\"/></node>"
               L"  <node id=\"unchecked\" check=\"0\" image=\"skin:icon24\" right-img=\"2\"><item title=\"b\"/>"
               L"    <item title=\"带按钮\"><button name=\"Act\" pos=\"10,10,50,30\"/><nosuchtag/>"
               L"      <text name=\"Pct\" pos=\"60,10,90,30\"/></item>"
               L"    <item title=\"第三\"/></node>"
               L"  <node id=\"file\" image=\"%ICON32%\" collapse=\"1\">"
               L"    <item link=\"详情\" linkaction=\"dlg:x\" collapse=\"1\" image=\"skin:check\" img-count=\"4\"/>"
               L"    <item link=\"[GROUP]链接\" linkaction=\"link:[GROUP]\"/>"
               L"    <node id=\"deep\" collapse=\"x\"/>"
               L"  </node>"
               L"</node>"
               L"<node id=\"second\" check=\"1\"/>",
               false);
  ASSERT_NE(t.tree, nullptr);
  CDuiMyTreeCtrl* tree = t.tree;
  ASSERT_EQ(tree->GetColumnCount(), 2);
  EXPECT_EQ(tree->GetColumn(0)->title, CString(L"分组"));
  EXPECT_EQ(tree->GetColumn(0)->color, 0xFF0A141Eu);
  EXPECT_EQ(tree->GetColumn(1)->width, -1) << "an empty width is the rest";
  EXPECT_EQ(tree->GetColumn(1)->rect, CRect(120, 0, 400, 50));

  // Handles in load order: the nodes of the element, depth first.
  const wchar_t* order[] = {L"g", L"noCheck", L"unchecked", L"file", L"deep", L"second"};
  ASSERT_EQ(tree->GetNodeCount(), 6);
  // Row and handle agree here because the load adds a node before its children, and its children
  // before the next sibling, so handle i + 1 is in row i.
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(tree->GetNodeByRow(i)->id, CString(order[i])) << i;
    EXPECT_EQ(tree->GetNodeByRow(i)->handle, i + 1) << i;
  }
  MyTreeNode* g = tree->GetNodeById(L"g");
  EXPECT_TRUE(g->hasTextColor);
  EXPECT_EQ(g->textColor, 0xFFFF0000u);
  EXPECT_EQ(g->backColor, 0xFF00FF00u);
  EXPECT_EQ(g->check, -1);
  EXPECT_EQ(g->cells[0].title, CString(L"分组一"));
  EXPECT_TRUE(g->cells[0].titleFont);

  MyTreeNode* noCheck = tree->GetNodeById(L"noCheck");
  EXPECT_EQ(noCheck->check, -1) << "an empty check means no check box";
  // A bare number is an index into the tree's strip, so the node has no image of its own and takes
  // the strip's frame, 96 / 6 = 16 wide.
  EXPECT_EQ(noCheck->imageIndex, 3);
  EXPECT_FALSE(noCheck->image);
  EXPECT_EQ(noCheck->imageWidth, 16) << "the frame size of the tree's strip";
  EXPECT_EQ(tree->GetNodeLevel(noCheck->handle), 1);

  MyTreeNode* unchecked = tree->GetNodeById(L"unchecked");
  EXPECT_EQ(unchecked->check, 0);
  // A "skin:" name or a file path gives the node its own image instead, with the picture's full
  // width as its size: 24 here and 32 for "file".
  ASSERT_TRUE(unchecked->image);
  EXPECT_EQ(unchecked->imageWidth, 24);
  EXPECT_EQ(unchecked->rightImageIndex, 2);
  ASSERT_EQ(unchecked->cells.size(), 2u) << "the third item has no column";
  // A reference into the node's cells, good as long as no cell is added to the node.
  std::vector<CControlBase*>& controls = unchecked->cells[1].controls;
  ASSERT_EQ(controls.size(), 2u) << "the unknown tag makes nothing";
  EXPECT_EQ(controls[0]->GetName(), CString(L"Act"));
  EXPECT_EQ(controls[1]->GetName(), CString(L"Pct"));
  // The cell lists the control, but its parent is the tree-list itself, which is why FindControl
  // on the tree finds it by name.
  EXPECT_EQ(controls[0]->GetParentControl(), tree);
  EXPECT_EQ(tree->FindControl(L"Act"), controls[0]) << "a child of the tree";

  MyTreeNode* file = tree->GetNodeById(L"file");
  ASSERT_TRUE(file->image);
  EXPECT_EQ(file->imageWidth, 32);
  EXPECT_TRUE(file->collapsed);
  ASSERT_EQ(file->cells.size(), 2u);
  EXPECT_TRUE(file->cells[0].collapseCell) << "collapse wins over link";
  EXPECT_TRUE(file->cells[0].link.IsEmpty());
  EXPECT_EQ(file->cells[0].imageCount, 4);
  EXPECT_EQ(file->cells[0].imageWidth, 24) << "96 pixels in 4 frames";
  EXPECT_EQ(file->cells[1].link, CString(L"分组链接"));
  EXPECT_EQ(file->cells[1].linkAction, CString(L"link:分组"));
  EXPECT_TRUE(file->cells[1].title.IsEmpty());
  MyTreeNode* deep = tree->GetNodeById(L"deep");
  // A node's own flag and its visibility are separate: deep is not collapsed itself, but hidden
  // because its parent is.
  EXPECT_FALSE(deep->collapsed) << "only \"1\" collapses";
  EXPECT_TRUE(deep->hidden) << "under the collapsed \"file\"";
  EXPECT_EQ(tree->GetNodeLevel(deep->handle), 2);
  EXPECT_EQ(tree->GetNodeById(L"second")->check, 1);
  EXPECT_EQ(tree->GetNodeLevel(tree->FindNodeById(L"second")), 0);
}

// Handles start at 1, so GetSubItem(1, 0) is the first cell of the one node. With no img-count
// given, the strip is split as 96 / 6 = 16.
TEST(TreeLoad, ACollapseItemWithoutImageCountTakesSixFrames) {
  TreeDialog t(L"", L"<column width=\"100\"/><node id=\"n\"><item collapse=\"1\" image=\"skin:check\"/></node>", false);
  ASSERT_NE(t.tree, nullptr);
  TreeSubItem* cell = t.tree->GetSubItem(1, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->imageCount, 6);
  EXPECT_EQ(cell->imageWidth, 16);
  EXPECT_EQ(cell->imageHeight, 16);
}
