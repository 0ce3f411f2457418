// The plain list and tree: rows and nodes from XML, clicks reported with the row or node.
#include <gtest/gtest.h>

#include "WidgetFixture.h"

using namespace testskin;
using namespace widgets;

TEST(ListCtrl, RowsFromXmlAndClicksReportTheRow) {
  DialogFixture fx(
      L"<listctrl name=\"list\" pos=\"0,0,200,100\" row-height=\"25\">"
      L"<item id=\"a\" title=\"甲\"/><item id=\"b\" title=\"乙\" content=\"二\"/><item id=\"c\" title=\"丙\"/>"
      L"</listctrl>");
  auto* list = fx.Find<CDuiListCtrl>(L"list");
  ASSERT_NE(list, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, h, L"", FALSE);
  ASSERT_EQ(list->GetRowCount(), 3);
  EXPECT_EQ(list->GetRow(1)->strContent, CString(L"二"));
  fx.Click(50, 30);
  EXPECT_EQ(list->GetSelectedRow(), 1);
  ASSERT_EQ(h->Count(L"list", MSG_BUTTON_DOWN), 1u);
  ASSERT_EQ(h->Count(L"list", MSG_BUTTON_UP), 1u);
  EXPECT_EQ(h->messages[0].wParam, 1u);
  fx.Click(50, 90);  // below the last row
  EXPECT_EQ(h->Count(L"list", MSG_BUTTON_DOWN), 1u);
  EXPECT_TRUE(list->DeleteRow(0));
  EXPECT_EQ(list->GetSelectedRow(), 0);
  EXPECT_FALSE(list->DeleteRow(5));
}

TEST(TreeCtrl, NestedNodesCollapseAndClicksReportTheNode) {
  DialogFixture fx(
      L"<treectrl name=\"tree\" pos=\"0,0,200,200\" row-height=\"20\" indent=\"16\">"
      L"<node id=\"g1\" title=\"组一\"><node id=\"a\" title=\"A\"/><node id=\"b\" title=\"B\"/></node>"
      L"<node id=\"g2\" title=\"组二\" expand=\"0\"><node id=\"c\" title=\"C\"/></node>"
      L"</treectrl>");
  auto* tree = fx.Find<CDuiTreeCtrl>(L"tree");
  ASSERT_NE(tree, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, h, L"", FALSE);
  ASSERT_EQ(tree->GetNodeCount(), 5);
  EXPECT_EQ(tree->GetShownCount(), 4);  // c is under the collapsed g2
  HDUITREEITEM g1 = tree->GetNodeById(L"g1");
  HDUITREEITEM b = tree->GetNodeById(L"b");
  EXPECT_EQ(tree->GetNode(b)->hParent, g1);
  EXPECT_EQ(tree->GetNode(b)->nLevel, 1);
  // A node added to g1 later comes after g1's other children.
  HDUITREEITEM d = tree->InsertNode(g1, L"d", L"D");
  EXPECT_EQ(tree->NodeAtPoint(CPoint(60, 70)), d);
  EXPECT_EQ(tree->InsertNode(999, L"x", L"X"), 0);
  // The toggle of g1 (the first indent) collapses it without a report.
  fx.Click(8, 10);
  EXPECT_FALSE(tree->IsNodeShown(b));
  EXPECT_EQ(h->Count(L"tree", MSG_BUTTON_DOWN), 0u);
  // Row 1 is now g2; a press on its title selects and reports it.
  fx.Click(60, 30);
  EXPECT_EQ(tree->GetSelectedNode(), tree->GetNodeById(L"g2"));
  ASSERT_EQ(h->Count(L"tree", MSG_BUTTON_DOWN), 1u);
  EXPECT_EQ((HDUITREEITEM)h->messages[0].wParam, tree->GetNodeById(L"g2"));
  EXPECT_TRUE(tree->DeleteNode(g1));
  EXPECT_EQ(tree->GetNodeCount(), 2);
  EXPECT_EQ(tree->GetNode(b), nullptr);
}
