// The tree-list's model: handles, where nodes go, depths and siblings, cells made on demand,
// column widths, the page's row values, and what happens to embedded controls and shared images
// when rows go.
#include <gtest/gtest.h>

#include "TreeFixture.h"
#include "tests/program/common/NodeTexts.h"

using namespace treetest;

namespace {

// The ids of the rows, in row order, separated by spaces.
std::string RowOrder(CDuiMyTreeCtrl* tree) {
  // Joining the ids lets one string comparison check which rows exist and in what order. An empty
  // tree gives an empty string.
  std::string out;
  for (int row = 0; row < tree->GetNodeCount(); row++) {
    if (!out.empty()) out += " ";
    out += testskin::Utf8(tree->GetNodeByRow(row)->id);
  }
  return out;
}

// Inserts a node without title, image or check box, so it starts without cells. The result is its
// handle, and parent 0 means the top level.
int Add(CDuiMyTreeCtrl* tree, int parent, const wchar_t* id) {
  return tree->InsertNode(parent, id, L"", FALSE, -1, 0, L"", -1, L"", -1, 0);
}

// A control that tells when it is deleted.
class CountedText : public CDuiText {
 public:
  // Counts the objects not yet deleted. The tests compare it with fixed numbers, so each test that
  // uses it has to end with 0.
  static int alive;
  explicit CountedText(const wchar_t* name) : CDuiText(nullptr, nullptr) {
    alive++;
    SetName(name);
  }
  ~CountedText() override { alive--; }
};
int CountedText::alive = 0;

}  // namespace

TEST(TreeModel, HandlesStartAtOneAndAreNeverReused) {
  TreeDialog t(L"", L"", false);
  ASSERT_NE(t.tree, nullptr);
  EXPECT_EQ(Add(t.tree, 0, L"a"), 1);
  EXPECT_EQ(Add(t.tree, 0, L"b"), 2);
  EXPECT_TRUE(t.tree->DeleteNode(2));
  EXPECT_FALSE(t.tree->DeleteNode(2));
  // Handle 2 was the last one given when it was deleted, so getting 3 here shows that the counter
  // does not follow the highest handle still in use.
  EXPECT_EQ(Add(t.tree, 0, L"c"), 3);
  t.tree->DeleteAllNodes();
  EXPECT_EQ(t.tree->GetNodeCount(), 0);
  EXPECT_EQ(Add(t.tree, 0, L"d"), 4) << "DeleteAllNodes keeps the handle counter";
  EXPECT_EQ(t.tree->GetNodeRow(1), -1);
  EXPECT_EQ(t.tree->GetNode(0), nullptr) << "handle 0 is no node";
}

// The steps build on one another in a single tree. A new node goes below the last row of its
// parent's subtree: adding c to G1 passes b and b1 and lands before G2. Nodes whose parent does
// not exist do not count as top-level, so x and y stay behind when G3 is added after G2.
TEST(TreeModel, NodesGoAfterTheWholeSubtreeOfTheirParent) {
  TreeDialog t(L"", L"", false);
  ASSERT_NE(t.tree, nullptr);
  struct Step {
    const wchar_t* parentId;  // null: top level; L"?": a handle no node has
    const wchar_t* id;
    const char* order;
  } steps[] = {
      {nullptr, L"G1", "G1"},
      {nullptr, L"G2", "G1 G2"},
      {L"G1", L"a", "G1 a G2"},
      {L"G1", L"b", "G1 a b G2"},
      {L"b", L"b1", "G1 a b b1 G2"},
      // After the last grandchild of the last child.
      {L"G1", L"c", "G1 a b b1 c G2"},
      // A parent that no node has and no node names: the end.
      {L"?", L"x", "G1 a b b1 c G2 x"},
      // The same unknown parent again: after the last node that names it.
      {L"?", L"y", "G1 a b b1 c G2 x y"},
      // A top-level node goes after the subtree of the last top-level node, not past x and y.
      {nullptr, L"G3", "G1 a b b1 c G2 G3 x y"},
      {L"G2", L"d", "G1 a b b1 c G2 d G3 x y"},
  };
  for (const Step& s : steps) {
    // 99 is far above the ten handles this test gives out, so no node can have it. A null id
    // becomes 0, the top level.
    int parent = !s.parentId ? 0 : CString(s.parentId) == L"?" ? 99 : t.tree->FindNodeById(s.parentId);
    int handle = Add(t.tree, parent, s.id);
    EXPECT_EQ(t.tree->GetParentNode(handle), parent);
    EXPECT_EQ(RowOrder(t.tree), s.order) << "after adding " << testskin::Utf8(s.id);
  }
}

TEST(TreeModel, DepthSiblingsAndDescendants) {
  TreeDialog t(L"", L"", false);
  ASSERT_NE(t.tree, nullptr);
  int g1 = Add(t.tree, 0, L"G1");
  int a = Add(t.tree, g1, L"a");
  int b = Add(t.tree, g1, L"b");
  int b1 = Add(t.tree, b, L"b1");
  int c = Add(t.tree, g1, L"c");
  int g2 = Add(t.tree, 0, L"G2");
  int lost = Add(t.tree, 99, L"lost");
  struct Level {
    int handle, level;
  } levels[] = {{g1, 0}, {a, 1}, {b1, 2}, {c, 1}, {g2, 0}, {lost, 1}, {12345, 0}};
  // The level counts the steps up the parent handles and stops where a handle has no node. So
  // lost, whose parent 99 does not exist, is at 1, and an unknown handle is at 0.
  for (const Level& l : levels) EXPECT_EQ(t.tree->GetNodeLevel(l.handle), l.level) << "handle " << l.handle;

  // The got values are read while the table is built, before b is deleted further down. A missing
  // relative is 0, which is no node's handle, while a missing row or check box is -1.
  struct Query {
    const char* what;
    int got, expected;
  } queries[] = {
      {"first child of G1", t.tree->GetFirstChild(g1), a},
      {"first child of a", t.tree->GetFirstChild(a), 0},
      {"next of a", t.tree->GetNextSibling(a), b},
      {"next of b (over b1)", t.tree->GetNextSibling(b), c},
      {"next of the last child", t.tree->GetNextSibling(c), 0},
      {"previous of the first child", t.tree->GetPrevSibling(a), 0},
      {"previous of c", t.tree->GetPrevSibling(c), b},
      {"next of G1", t.tree->GetNextSibling(g1), g2},
      {"next of unknown", t.tree->GetNextSibling(777), 0},
      {"previous of unknown", t.tree->GetPrevSibling(777), 0},
      {"children of G1", t.tree->GetChildCount(g1), 3},
      {"children of b", t.tree->GetChildCount(b), 1},
      {"G1 has children", t.tree->HasChildren(g1), TRUE},
      {"a has children", t.tree->HasChildren(a), FALSE},
      {"last descendant row of G1", t.tree->GetLastDescendantRow(g1), t.tree->GetNodeRow(c)},
      {"last descendant row of b", t.tree->GetLastDescendantRow(b), t.tree->GetNodeRow(b1)},
      {"last descendant row of a", t.tree->GetLastDescendantRow(a), -1},
      {"parent of b1", t.tree->GetParentNode(b1), b},
      {"parent of unknown", t.tree->GetParentNode(777), 0},
      {"check of unknown", t.tree->GetNodeCheck(777), -1},
  };
  for (const Query& q : queries) EXPECT_EQ(q.got, q.expected) << q.what;

  // A deleted parent leaves its child in place, one level down from nothing.
  int rowOfB1 = t.tree->GetNodeRow(b1);
  EXPECT_TRUE(t.tree->DeleteNode(b));
  EXPECT_EQ(t.tree->GetNodeRow(b1), rowOfB1 - 1);
  EXPECT_EQ(t.tree->GetParentNode(b1), b);
  EXPECT_EQ(t.tree->GetNodeLevel(b1), 1);
}

// The loop is possible because InsertNode accepts a parent handle that does not exist yet and
// handles are given in order, 1 and then 2. Walks up the parents and down the children must both
// come to an end.
TEST(TreeModel, ParentHandlesThatNameEachOtherNeitherHangNorRecurseForEver) {
  TreeDialog t(L"", L"", false);
  ASSERT_NE(t.tree, nullptr);
  // Handle 1 names the future handle 2 as its parent, and 2 names 1.
  int first = Add(t.tree, 2, L"first");
  int second = Add(t.tree, first, L"second");
  // If this handle were not 2 there would be no loop, and the calls below would prove nothing.
  ASSERT_EQ(second, 2);
  // A lower bound is enough, as nodes in a loop have no true depth.
  EXPECT_GE(t.tree->GetNodeLevel(first), 1);
  t.tree->ToggleNode(first);  // collapses: the layout pass walks the loop
  EXPECT_GE(t.tree->GetLastDescendantRow(first), 0);
  t.tree->ExpandNode(second, TRUE);
  EXPECT_EQ(t.tree->GetNodeCount(), 2);
}

TEST(TreeModel, CellsAreMadeOnDemandUpToTheColumn) {
  TreeDialog t(L"", L"<column width=\"50\"/><column width=\"60\"/><column width=\"70\"/><column/>", false);
  ASSERT_NE(t.tree, nullptr);
  ASSERT_EQ(t.tree->GetColumnCount(), 4);
  int h = Add(t.tree, 0, L"n");
  EXPECT_EQ(t.tree->GetSubItem(h, 0), nullptr) << "no cells yet";
  // Writing column 3 of a node without cells makes four, 0 to 3; the three before it stay empty
  // apart from the title-font flag.
  ASSERT_TRUE(t.tree->SetSubItem(h, 3, L"标题", L"内容", TRUE, -1, 0xFF112233, L""));
  MyTreeNode* node = t.tree->GetNode(h);
  ASSERT_EQ(node->cells.size(), 4u);
  for (int c = 0; c < 3; c++) {
    EXPECT_TRUE(node->cells[c].title.IsEmpty()) << c;
    EXPECT_EQ(node->cells[c].imageIndex, -1) << c;
    EXPECT_TRUE(node->cells[c].titleFont) << "cells made on the way take the call's title-font flag";
  }
  EXPECT_EQ(node->cells[3].content, CString(L"内容"));
  EXPECT_EQ(node->cells[3].textColor, 0xFF112233u);
  // Column 1 begins at 50 and is 60 wide, and the last begins at 50 + 60 + 70 = 180. Top and
  // bottom are those of the row.
  EXPECT_EQ(node->cells[1].rect, CRect(50, 0, 110, 30));
  EXPECT_EQ(node->cells[3].rect, CRect(180, 0, 400, 30)) << "the last column takes the rest of 400";
  // An existing cell keeps its title-font flag.
  ASSERT_TRUE(t.tree->SetSubItem(h, 3, L"再", L"", FALSE, -1, 0, L""));
  EXPECT_TRUE(t.tree->GetSubItem(h, 3)->titleFont);

  // One past the last column, a negative column, an unknown handle and handle 0.
  struct Bad {
    int handle, column;
  } bad[] = {{h, 4}, {h, -1}, {999, 0}, {0, 0}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(t.tree->SetSubItem(b.handle, b.column, L"x", L"", FALSE, -1, 0, L"")) << b.handle << "," << b.column;
    EXPECT_FALSE(t.tree->SetSubItemLink(b.handle, b.column, L"x", L"", -1, 0, L""));
    EXPECT_FALSE(t.tree->SetSubItemCollapse(b.handle, b.column, L"", 0));
    // Fails because of the bad place, not because the control is null: the same call with a good
    // node and column succeeds below.
    EXPECT_FALSE(t.tree->SetSubItemControl(b.handle, b.column, nullptr));
    EXPECT_EQ(t.tree->GetSubItem(b.handle, b.column), nullptr);
  }
  // A null control on a node without cells makes the empty cell and succeeds.
  int other = Add(t.tree, 0, L"other");
  EXPECT_TRUE(t.tree->SetSubItemControl(other, 2, nullptr));
  ASSERT_EQ(t.tree->GetNode(other)->cells.size(), 3u);
  EXPECT_TRUE(t.tree->GetSubItem(other, 2)->controls.empty());
  // A title given to InsertNode goes into cell 0 in the normal font.
  int titled = t.tree->InsertNode(0, L"t", L"行", FALSE, -1, 0, L"", -1, L"", 1, 0);
  ASSERT_NE(t.tree->GetSubItem(titled, 0), nullptr);
  EXPECT_EQ(t.tree->GetSubItem(titled, 0)->title, CString(L"行"));
  EXPECT_FALSE(t.tree->GetSubItem(titled, 0)->titleFont);
  EXPECT_EQ(t.tree->GetNodeCheck(titled), 1);
}

// -1 and a position past the end, such as 7, both append, and 0 inserts in front. Each insertion
// works the rectangles out again: with "first" 30 wide, "a" moves from 0..100 to 30..130. The
// column of width -1 fills up to the tree's right edge at 300 without regard to later ones, so
// "end" lies outside at 300..310.
TEST(TreeModel, ColumnWidthsAndInsertionBeforeAColumn) {
  TreeDialog t(L"pos=\"0,0,300,200\"", L"", false);
  ASSERT_NE(t.tree, nullptr);
  EXPECT_TRUE(t.tree->InsertColumn(-1, L"a", 100, 0));
  EXPECT_TRUE(t.tree->InsertColumn(-1, L"b", -1, 0));
  EXPECT_EQ(t.tree->GetColumn(1)->rect, CRect(100, 0, 300, 50)) << "the rest of 300, scroll bar not taken off";
  EXPECT_TRUE(t.tree->InsertColumn(0, L"first", 30, 0xFF00FF00));
  EXPECT_TRUE(t.tree->InsertColumn(7, L"end", 10, 0));
  struct Expected {
    const wchar_t* title;
    CRect rect;
  } expected[] = {{L"first", CRect(0, 0, 30, 50)},
                  {L"a", CRect(30, 0, 130, 50)},
                  {L"b", CRect(130, 0, 300, 50)},
                  {L"end", CRect(300, 0, 310, 50)}};
  ASSERT_EQ(t.tree->GetColumnCount(), 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(t.tree->GetColumn(i)->title, CString(expected[i].title)) << i;
    EXPECT_EQ(t.tree->GetColumn(i)->rect, expected[i].rect) << i;
  }
  EXPECT_EQ(t.tree->GetColumn(0)->color, 0xFF00FF00u);
  EXPECT_EQ(t.tree->GetColumn(4), nullptr);
}

TEST(TreeModel, HotRowIsZeroBeforeAnyMouseAndRowValuesRefuseBadRows) {
  TreeDialog t(L"", L"", false);
  ASSERT_NE(t.tree, nullptr);
  EXPECT_EQ(t.tree->GetHotRow(), 0) << "no rows";
  AddRows(t.tree, 0, 2, L"r");
  EXPECT_EQ(t.tree->GetHotRow(), 0) << "rows, no mouse yet";
  // These setters take a row counted from 0 as the last argument, not a handle; row 1 is the
  // second node.
  t.tree->SetNodeUrl(L"http://x/a.exe", 1);
  t.tree->SetNodeRowId(L"id_1_7", 1);
  t.tree->SetNodeIconPath(L"i.png", 1);
  t.tree->SetNodeSizeText(L"1.0 MB", 1);
  t.tree->SetNodeScoreText(L"8.7 分", 1);
  t.tree->SetNodeDescription(L"说明", 1);
  t.tree->SetNodeScoreImage(L"skins\\Vandrel\\point\\81-90.png", 1);
  t.tree->SetNodeSoftId(L"7", 1);
  t.tree->SetRowTaskId(42, 1);
  t.tree->SetRowValue(5, 1);
  MyTreeNode* node = t.tree->GetNodeByRow(1);
  EXPECT_TRUE(pagetest::HoldsTexts(*node, {L"http://x/a.exe", L"id_1_7", L"i.png", L"1.0 MB", L"8.7 分", L"说明",
                                           L"skins\\Vandrel\\point\\81-90.png", L"7"}));
  EXPECT_EQ(node->taskId, 42);
  EXPECT_EQ(node->value, 5);
  // One below the first row and one past the last of two. Such calls are ignored, so both rows
  // must keep their values.
  for (int bad : {-1, 2}) {
    t.tree->SetNodeUrl(L"nope", bad);
    t.tree->SetRowTaskId(9, bad);
  }
  EXPECT_EQ(t.tree->GetNodeByRow(0)->downloadUrl, CString(L""));
  EXPECT_EQ(t.tree->GetNodeByRow(0)->taskId, 0);
  EXPECT_EQ(node->taskId, 42);
  EXPECT_EQ(t.tree->GetNodeById(L"r1"), node);
  EXPECT_EQ(t.tree->GetNodeById(L"R1"), nullptr) << "ids match exactly";
  EXPECT_EQ(t.tree->FindNodeById(L"r0"), 1);
}

TEST(TreeModel, EmbeddedControlsGoWithTheirRowOnly) {
  TreeDialog t(L"", L"<column width=\"100\"/><column/>", false);
  ASSERT_NE(t.tree, nullptr);
  AddRows(t.tree, 0, 3, L"r");
  for (int handle = 1; handle <= 3; handle++) {
    ASSERT_TRUE(t.tree->SetSubItemControl(handle, 1, new CountedText(L"pct")));
    ASSERT_TRUE(t.tree->SetSubItemControl(handle, 1, new CountedText(L"pct")));
  }
  EXPECT_EQ(CountedText::alive, 6);
  // Taken before handle 2 is deleted; the pointer stays good because that deletion frees just the
  // two controls of its own row.
  CControlBase* first = t.tree->GetSubItem(1, 1)->controls[0];
  EXPECT_EQ(first->GetParentControl(), t.tree);
  EXPECT_FALSE(first->GetVisible()) << "hidden until drawing places it";

  EXPECT_TRUE(t.tree->DeleteNode(2));
  EXPECT_EQ(CountedText::alive, 4);
  // The same control embedded again moves to the new cell rather than being listed twice.
  ASSERT_TRUE(t.tree->SetSubItemControl(3, 0, first));
  // The old cell drops from two controls to one and the new cell gains one, so a control is listed
  // in a single cell at a time.
  EXPECT_EQ(t.tree->GetSubItem(1, 1)->controls.size(), 1u);
  EXPECT_EQ(t.tree->GetSubItem(3, 0)->controls.size(), 1u);

  // By name: the first child of that name goes, and no cell keeps it.
  t.tree->RemoveChildByIdOrName(0, L"pct");
  // The control that went is the one just moved to handle 3, so the pointer in first is dangling
  // from here on and must not be used.
  EXPECT_EQ(CountedText::alive, 3);
  EXPECT_TRUE(t.tree->GetSubItem(3, 0)->controls.empty());
  t.tree->RemoveChildByIdOrName(1, L"");  // the scroll bar's id: the tree keeps its scroll bar
  EXPECT_NE(t.tree->GetVScrollBar(), nullptr);
  EXPECT_EQ(CountedText::alive, 3);

  // One of the two controls in this cell; removing it deletes it and takes it off the cell's list,
  // while its neighbour stays.
  CControlBase* last = t.tree->GetSubItem(3, 1)->controls.back();
  EXPECT_TRUE(t.tree->RemoveChild(last));
  EXPECT_EQ(CountedText::alive, 2);
  EXPECT_EQ(t.tree->GetSubItem(3, 1)->controls.size(), 1u);

  // Frees the controls of the remaining rows, but not the scroll bar, which is still asked for its
  // visibility afterwards.
  t.tree->DeleteAllNodes();
  EXPECT_EQ(CountedText::alive, 0);
  EXPECT_FALSE(t.tree->GetVScrollBar()->GetVisible());
}

TEST(TreeModel, CopiedRecordsShareImagesAndLeaveControlsWithTheOriginal) {
  TreeDialog t(L"", L"<column width=\"100\"/><column/>", false);
  ASSERT_NE(t.tree, nullptr);
  int h = t.tree->InsertNode(0, L"a", L"", FALSE, -1, 0, t.images.icon24, -1, L"", -1, 0);
  ASSERT_TRUE(t.tree->SetSubItemControl(h, 1, new CountedText(L"b")));
  ASSERT_TRUE(t.tree->SetSubItem(h, 0, L"x", L"", FALSE, -1, 0, t.images.icon32));
  MyTreeNode copy = *t.tree->GetNode(h);
  ASSERT_TRUE(copy.image);
  EXPECT_EQ(copy.imageWidth, 24);
  // Set to values other than 0 so that the reset by AddNodeRecord can be seen.
  copy.progressPercent = 70;
  copy.taskId = 3;
  // The record gets a new handle, keeps its image and starts with progress and task id at 0. The
  // button stays with the row that owns it: it is deleted with that row, so it must not be listed
  // in a second one.
  int second = t.tree->AddNodeRecord(0, copy);
  MyTreeNode* added = t.tree->GetNode(second);
  EXPECT_EQ(added->image.get(), t.tree->GetNode(h)->image.get()) << "one image for both rows";
  EXPECT_EQ(added->progressPercent, 0);
  EXPECT_EQ(added->taskId, 0);
  EXPECT_TRUE(added->cells[1].controls.empty()) << "the copy does not take over the original's button";
  // Rows of the same path share one decoded image.
  int third = t.tree->InsertNode(0, L"c", L"", FALSE, -1, 0, t.images.icon24, -1, L"", -1, 0);
  EXPECT_EQ(t.tree->GetNode(third)->image.get(), t.tree->GetNode(h)->image.get());
  // Kept to compare addresses. The image outlives row h because the rows second and third share
  // it; the button is not shared and is deleted with h.
  Gdiplus::Bitmap* image = t.tree->GetNode(h)->image.get();
  EXPECT_TRUE(t.tree->DeleteNode(h));
  EXPECT_EQ(CountedText::alive, 0);
  ASSERT_NE(t.tree->GetNode(second), nullptr);
  EXPECT_EQ(t.tree->GetNode(second)->image.get(), image);
  EXPECT_EQ(t.tree->GetNode(second)->image->GetWidth(), 24u) << "still alive after the original row went";
  // Missing files leave the row without an own image.
  int missing = t.tree->InsertNode(0, L"m", L"", FALSE, -1, 0, L"no\\such.png", -1, L"", -1, 0);
  // A file that cannot be loaded does not stop the insertion: the row exists, with no image and a
  // width of 0.
  EXPECT_FALSE(t.tree->GetNode(missing)->image);
  EXPECT_EQ(t.tree->GetNode(missing)->imageWidth, 0);
}
