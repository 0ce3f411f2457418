// The tree-list under the mouse: presses with and without a kept down row, check boxes, toggles,
// double clicks, link actions queued to the task thread, the wheel, tooltips of cut-off cells,
// the hover colours, and one test with real mouse input over a button embedded in a row.
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace treetest;
using testskin::PumpUntil;

namespace {

// Rows: G (row 0, 0..30, a toggle at 0..16) over a (row 1, 30..80, unchecked box at 31..47 x
// 33..49), b (row 2, 80..130, checked) and ten more children c0..c9. Columns 100, 100, rest.
// a: cell 1 a long text, cell 2 a link with an action; b: cell 1 a link without one, no cell 2.
const wchar_t kColumns[] = L"<column width=\"100\"/><column width=\"100\"/><column/>";

struct InputTree {
  explicit InputTree(const std::wstring& attributes)
      : t(L"img-toggle=\"skin:toggle\" img-check=\"skin:check\" crtext=\"0000FF\" crhover=\"FF0000\" " + attributes,
          kColumns) {
    CDuiMyTreeCtrl* tree = t.tree;
    g = tree->InsertNode(0, L"G", L"组", FALSE, -1, 0, L"", -1, L"", -1, 0);
    a = tree->InsertNode(g, L"a", L"WWW", FALSE, -1, 0, L"", -1, L"", 0, 0);
    tree->SetSubItem(a, 1, L"一二三四五六七八九十一二三四五六七八九十", L"", FALSE, -1, 0, L"");
    tree->SetSubItemLink(a, 2, L"详情", L"noop:详情", -1, 0, L"");
    b = tree->InsertNode(g, L"b", L"WWW", FALSE, -1, 0, L"", -1, L"", 1, 0);
    tree->SetSubItemLink(b, 1, L"WWWW", L"", -1, 0, L"");
    AddRows(tree, g, 10, L"c");
    tree->UpdateControl(TRUE);
    t.Render();
  }
  TreeDialog t;
  int g = 0, a = 0, b = 0;
};

// Pixels of a rectangle of the painting that are clearly red ('R') or blue ('B'), also where
// the text's edges are smoothed.
int CountHue(TreeDialog& t, const CRect& rc, char hue) {
  int n = 0;
  for (int y = rc.top; y < rc.bottom; y++)
    for (int x = rc.left; x < rc.right; x++) {
      unsigned p = t.Pixel(x, y);
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (hue == 'R' ? r - std::max(g, b) > 80 : b - std::max(r, g) > 80) n++;
    }
  return n;
}

}  // namespace

TEST(TreeInput, PressesWithoutAKeptDownRowReportEveryTime) {
  InputTree in(L"");
  TreeDialog& t = in.t;
  ASSERT_NE(t.tree, nullptr);
  t.fx->Move(150, 55);
  EXPECT_EQ(t.tree->GetHotRow(), 1);
  t.fx->Click(150, 55);
  t.fx->Click(150, 56);
  ASSERT_EQ(t.Count(MSG_BUTTON_DOWN), 2u) << "a second press in the same row reports again";
  EXPECT_EQ(t.Last(MSG_BUTTON_DOWN)->wParam, (WPARAM)in.a);
  EXPECT_EQ(t.Last(MSG_BUTTON_DOWN)->lParam, 1);
  EXPECT_EQ(t.tree->GetDownRow(), -1);
  EXPECT_EQ(t.Count(MSG_BUTTON_UP), 0u) << "a release in a row reports nothing";

  // The check box: nothing on the press, the new state on the release.
  t.fx->Press(39, 40);
  EXPECT_EQ(t.Count(MSG_BUTTON_DOWN), 2u);
  EXPECT_EQ(t.Count(MSG_BUTTON_CHECK), 0u);
  t.fx->Release(39, 40);
  ASSERT_EQ(t.Count(MSG_BUTTON_CHECK), 1u);
  EXPECT_EQ(t.Last(MSG_BUTTON_CHECK)->wParam, (WPARAM)in.a);
  EXPECT_EQ(t.Last(MSG_BUTTON_CHECK)->lParam, 1);
  t.fx->Click(39, 40);
  EXPECT_EQ(t.Last(MSG_BUTTON_CHECK)->lParam, 0);
  EXPECT_EQ(t.tree->GetNodeCheck(in.a), 0);
  t.fx->Move(39, 90);
  t.fx->Click(39, 90);  // b was checked
  EXPECT_EQ(t.Last(MSG_BUTTON_CHECK)->wParam, (WPARAM)in.b);
  EXPECT_EQ(t.Last(MSG_BUTTON_CHECK)->lParam, 0);

  // The toggle: no report, the group collapses and opens again.
  t.fx->Move(8, 15);
  t.fx->Press(8, 15);
  EXPECT_EQ(t.Count(MSG_BUTTON_DOWN), 2u) << "a press on a toggle reports nothing";
  t.fx->Release(8, 15);
  EXPECT_TRUE(t.tree->GetNode(in.g)->collapsed);
  EXPECT_EQ(t.tree->GetVisibleRowCount(), 1);
  t.fx->Click(8, 15);
  EXPECT_FALSE(t.tree->GetNode(in.g)->collapsed);
  EXPECT_EQ(t.Count(MSG_BUTTON_DOWN), 2u);
  EXPECT_EQ(t.Count(MSG_BUTTON_UP) + t.Count(MSG_BUTTON_DBLCLK), 0u);
}

TEST(TreeInput, TogglesWithoutShownTogglesAndCollapseCellsStillCollapse) {
  // show-Toggle off: nothing is drawn there, but the toggle's place still works.
  InputTree in(L"show-Toggle=\"0\"");
  TreeDialog& t = in.t;
  ASSERT_NE(t.tree, nullptr);
  t.fx->Move(8, 15);
  t.fx->Click(8, 15);
  EXPECT_TRUE(t.tree->GetNode(in.g)->collapsed);
  EXPECT_EQ(t.Count(MSG_BUTTON_DOWN), 0u);

  // A collapse cell: a release on it collapses or expands its node without a report.
  TreeDialog c(L"img-collapse=\"skin:collapse\"", kColumns);
  ASSERT_NE(c.tree, nullptr);
  int group = c.tree->InsertNode(0, L"group", L"组", FALSE, -1, 0, L"", -1, L"", -1, 0);
  AddRows(c.tree, group, 2, L"member");
  ASSERT_TRUE(c.tree->SetSubItemCollapse(group, 2, L"", 0));
  c.tree->UpdateControl(TRUE);
  c.Render();
  EXPECT_TRUE(widgets::Near(c.Pixel(200 + 35 + 6, 15), kFrameColors[5], 6))
      << "the tree's collapse image, expanded and under the mouse (row 0 is hot): " << std::hex << c.Pixel(241, 15);
  c.fx->Move(300, 15);
  c.fx->Click(300, 15);
  EXPECT_TRUE(c.tree->GetNode(group)->collapsed);
  EXPECT_EQ(c.tree->GetVisibleRowCount(), 1);
  c.fx->Move(150, 15);
  c.Render();
  EXPECT_TRUE(widgets::Near(c.Pixel(241, 15), kFrameColors[1], 6))
      << "collapsed in the hot row, wherever in the row the mouse is: " << std::hex << c.Pixel(241, 15);
  c.fx->Move(150, 280);  // over no row
  c.Render();
  EXPECT_TRUE(widgets::Near(c.Pixel(241, 15), kFrameColors[0], 6)) << "collapsed: " << std::hex << c.Pixel(241, 15);
  c.fx->Click(300, 15);
  EXPECT_FALSE(c.tree->GetNode(group)->collapsed);
  EXPECT_EQ(c.Count(MSG_BUTTON_DOWN), 0u) << "presses on a collapse cell report nothing";
}

TEST(TreeInput, AKeptDownRowReportsItsPressesThroughTheDownRow) {
  InputTree in(L"down-row=\"1\"");
  TreeDialog& t = in.t;
  ASSERT_NE(t.tree, nullptr);
  t.fx->Move(150, 55);
  t.fx->Click(150, 55);
  ASSERT_EQ(t.Count(MSG_BUTTON_DOWN), 1u);
  EXPECT_EQ(t.tree->GetDownRow(), 1);
  EXPECT_EQ(t.tree->GetHotRow(), -1) << "the pressed row is the down row, not the hot row";
  t.fx->Move(60, 60);
  EXPECT_EQ(t.tree->GetHotRow(), -1) << "moving within the down row";
  EXPECT_EQ(t.tree->GetNodeByRow(1)->hotColumn, 0);
  t.fx->Click(60, 60);
  ASSERT_EQ(t.Count(MSG_BUTTON_DOWN), 2u) << "a further press in the down row reports again";
  EXPECT_EQ(t.Last(MSG_BUTTON_DOWN)->lParam, 0);
  t.fx->Move(150, 100);
  EXPECT_EQ(t.tree->GetHotRow(), 2);
  t.fx->Click(150, 100);
  EXPECT_EQ(t.Count(MSG_BUTTON_DOWN), 3u);
  EXPECT_EQ(t.Last(MSG_BUTTON_DOWN)->wParam, (WPARAM)in.b);
  EXPECT_EQ(t.tree->GetDownRow(), 2);
}

TEST(TreeInput, DoubleClicksReportTheColumnOrMinusOne) {
  InputTree in(L"");
  TreeDialog& t = in.t;
  ASSERT_NE(t.tree, nullptr);
  struct Case {
    int x, y;
    int handle;  // 0: no report
    LPARAM column;
    const char* what;
  } cases[] = {
      {150, 55, in.a, 1, "a cell"},
      {300, 105, in.b, -1, "the part of a row without a cell"},
      {39, 40, 0, 0, "the check box"},
      {8, 15, 0, 0, "the toggle"},
  };
  for (const Case& c : cases) {
    size_t before = t.Count(MSG_BUTTON_DBLCLK);
    t.fx->Move(c.x, c.y);
    t.fx->DoubleClick(c.x, c.y);
    if (!c.handle) {
      EXPECT_EQ(t.Count(MSG_BUTTON_DBLCLK), before) << c.what;
      continue;
    }
    ASSERT_EQ(t.Count(MSG_BUTTON_DBLCLK), before + 1) << c.what;
    EXPECT_EQ(t.Last(MSG_BUTTON_DBLCLK)->wParam, (WPARAM)c.handle) << c.what;
    EXPECT_EQ(t.Last(MSG_BUTTON_DBLCLK)->lParam, c.column) << c.what;
  }
}

TEST(TreeInput, ALinkWithAnActionIsQueuedToTheTaskThread) {
  InputTree in(L"");
  TreeDialog& t = in.t;
  ASSERT_NE(t.tree, nullptr);
  t.fx->Move(250, 55);
  t.fx->Click(250, 55);
  ASSERT_EQ(t.Count(MSG_BUTTON_DOWN), 1u);
  ASSERT_TRUE(DuiSystem::WaitTaskQueueEmpty(5000));
  ASSERT_TRUE(PumpUntil([&] { return t.Count(MSG_BUTTON_UP) == 1; }, 5000))
      << "the queued event never arrived; events seen: " << t.handler->messages.size();
  const testskin::Received* queued = t.Last(MSG_BUTTON_UP);
  EXPECT_EQ(queued->wParam, (WPARAM)in.a);
  EXPECT_EQ(queued->lParam, 2);
  EXPECT_EQ(queued->uID, t.tree->GetID());
  EXPECT_NE(queued->thread, GetCurrentThreadId()) << "delivered on the task thread";
  // A link without an action reports only the press.
  t.fx->Move(150, 105);
  t.fx->Click(150, 105);
  EXPECT_EQ(t.Count(MSG_BUTTON_DOWN), 2u);
  ASSERT_TRUE(DuiSystem::WaitTaskQueueEmpty(5000));
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(t.Count(MSG_BUTTON_UP), 1u);
}

TEST(TreeInput, TheWheelScrollsOnlyWhenTheRowsDoNotFit) {
  TreeDialog small(L"", kColumns);
  ASSERT_NE(small.tree, nullptr);
  AddRows(small.tree, 0, 3, L"r");
  small.fx->Wheel(100, 50, true);
  small.Render();
  EXPECT_EQ(small.tree->GetScrollOffset(), 0);
  EXPECT_EQ(small.handler->messages.size(), 0u) << "nothing is sent";

  InputTree in(L"");
  TreeDialog& t = in.t;
  ASSERT_NE(t.tree, nullptr);
  t.fx->Wheel(150, 100, true);
  t.Render();
  EXPECT_EQ(t.tree->GetScrollOffset(), 50) << "one step is about one row";
  t.fx->Wheel(150, 100, true);
  t.Render();
  EXPECT_EQ(t.tree->GetScrollOffset(), 100);
  t.fx->Wheel(150, 100, false);
  t.fx->Wheel(150, 100, false);
  t.fx->Wheel(150, 100, false);
  t.Render();
  EXPECT_EQ(t.tree->GetScrollOffset(), 0);
}

TEST(TreeInput, ACutOffCellShowsItsTooltipOncePerCellAndScrollOffset) {
  InputTree in(L"");
  TreeDialog& t = in.t;
  ASSERT_NE(t.tree, nullptr);
  CDlgBase* dlg = t.fx->dlg;
  EXPECT_TRUE(t.tree->GetSubItem(in.a, 1)->titleTruncated);
  EXPECT_FALSE(t.tree->GetSubItem(in.a, 0)->titleTruncated);
  t.fx->Move(150, 55);  // becomes the hot row
  t.fx->Move(151, 55);
  EXPECT_EQ(dlg->GetTooltipOwner(), t.tree) << "the cut-off text shows as a tooltip";
  EXPECT_EQ(t.tree->GetTooltipHandle(), in.a);
  EXPECT_EQ(t.tree->GetTooltipColumn(), 1);
  dlg->ClearTooltip();
  t.fx->Move(153, 57);
  EXPECT_EQ(dlg->GetTooltipOwner(), nullptr) << "moving within the same cell shows nothing new";
  t.fx->Move(50, 55);  // a cell whose text fits
  EXPECT_EQ(t.tree->GetTooltipColumn(), -1);
  t.fx->Move(150, 55);
  EXPECT_EQ(dlg->GetTooltipOwner(), t.tree) << "back in the cut-off cell";
  dlg->ClearTooltip();
  // Scrolled a little, the same cell under the mouse is a new tooltip.
  t.tree->GetVScrollBar()->SetCurrentPos(20);
  t.tree->UpdateControl(TRUE);
  t.Render();
  ASSERT_EQ(t.tree->GetScrollOffset(), 10);
  t.fx->Move(150, 45);
  EXPECT_EQ(dlg->GetTooltipOwner(), t.tree);
  EXPECT_EQ(t.tree->GetTooltipHandle(), in.a);
}

TEST(TreeInput, TheHotRowShowsTheHoverColourAndALinkOnlyUnderTheMouse) {
  InputTree in(L"valign=\"middle\" font=\"title\"");
  TreeDialog& t = in.t;
  ASSERT_NE(t.tree, nullptr);
  // Text areas right of the check boxes (whose frames have colours of their own).
  const CRect aText(50, 30, 100, 80), bText(50, 80, 100, 130), bLink(100, 80, 200, 130);
  t.fx->Move(60, 55);  // row a, cell 0
  t.Render();
  EXPECT_GT(CountHue(t, aText, 'R'), 5) << "the hot row's text";
  EXPECT_EQ(CountHue(t, aText, 'B'), 0);
  EXPECT_GT(CountHue(t, bText, 'B'), 5) << "another row's text";
  EXPECT_EQ(CountHue(t, bText, 'R'), 0);
  t.fx->Move(60, 105);  // row b, not over its link
  t.Render();
  EXPECT_GT(CountHue(t, bText, 'R'), 5);
  EXPECT_GT(CountHue(t, bLink, 'B'), 5) << "a link away from the mouse keeps its colour";
  EXPECT_EQ(CountHue(t, bLink, 'R'), 0);
  t.fx->Move(150, 105);  // over the link
  t.Render();
  EXPECT_GT(CountHue(t, bLink, 'R'), 5);
  EXPECT_EQ(CountHue(t, bLink, 'B'), 0);
  // The toggle and check box of the hot row show their hover frames.
  t.fx->Move(8, 15);
  t.Render();
  EXPECT_TRUE(widgets::Near(t.Pixel(8, 15), kFrameColors[4], 6)) << std::hex << t.Pixel(8, 15);
  t.fx->Move(32, 50);  // a's box, (50 - 16) / 2 + 1 below its top with "valign" middle; left of the text
  t.Render();
  EXPECT_TRUE(widgets::Near(t.Pixel(32, 50), kFrameColors[1], 6)) << std::hex << t.Pixel(32, 50);
}

namespace {

// Remembers the tree's hot row at the moment a row button reports its press.
class RowButtonHandler : public CDuiHandler {
 public:
  CDuiMyTreeCtrl* tree = nullptr;
  int pressedRow = -100;
  int presses = 0;
  LRESULT OnDuiMessage(UINT, CString name, UINT msg, WPARAM, LPARAM) override {
    if (name == L"OneUpdateSoft" && msg == MSG_BUTTON_DOWN) {
      presses++;
      pressedRow = tree->GetHotRow();
    }
    return 0;
  }
};

void SendMouse(DWORD flags, POINT pt) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = pt.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = pt.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(in));
}

}  // namespace

// The mouse comes from below the tree straight onto the button of the third row, so the tree
// itself never sees the move; the page still learns the button's row from GetHotRow.
TEST(TreeRealMouse, AButtonInARowTellsThePageItsRow) {
  TreeDialog t(L"pos=\"0,0,400,250\"", kColumns);
  ASSERT_NE(t.tree, nullptr);
  auto* rows = new RowButtonHandler;
  rows->tree = t.tree;
  DuiSystem::RegisterHandler(t.fx->dlg, rows, L"", FALSE);
  for (int i = 0; i < 3; i++) {
    CString id;
    id.Format(L"row%d", i);
    int handle = t.tree->InsertNode(0, id, L"行", FALSE, -1, 0, L"", -1, L"", -1, 0);
    CControlBase* button = DuiSystem::CreateControlByTag(L"button", nullptr, nullptr);
    button->SetName(L"OneUpdateSoft");
    button->SetPos(L"10,2,70,26", FALSE);
    button->EnableEventNotify(L"mouseldown");
    ASSERT_TRUE(t.tree->SetSubItemControl(handle, 2, button));
  }
  t.tree->UpdateControl(TRUE);
  CDlgBase* dlg = t.fx->dlg;
  ASSERT_TRUE(PumpUntil([&] { return t.tree->GetSubItem(3, 2)->controls[0]->GetVisible() != FALSE; }, 5000))
      << "the third row's button was never placed";
  CControlBase* target = t.tree->GetSubItem(3, 2)->controls[0];
  ASSERT_EQ(target->GetRect(), CRect(210, 63, 270, 87));
  // Other tests' windows come and go on the same display: this one goes to a corner of its own
  // and every step waits until the window is under the mouse's point; a press that another
  // window took is tried again.
  SetWindowPos(dlg->m_hWnd, HWND_TOPMOST, GetSystemMetrics(SM_CXSCREEN) - 420, GetSystemMetrics(SM_CYSCREEN) - 320, 0,
               0, SWP_NOSIZE | SWP_SHOWWINDOW);
  POINT below = {200, 280}, onButton = {240, 75};
  ClientToScreen(dlg->m_hWnd, &below);
  ClientToScreen(dlg->m_hWnd, &onButton);
  auto ours = [&](POINT pt) { return GetAncestor(WindowFromPoint(pt), GA_ROOT) == dlg->m_hWnd; };
  std::string seen;
  for (int attempt = 0; attempt < 5 && rows->presses == 0; attempt++) {
    SetForegroundWindow(dlg->m_hWnd);
    if (!PumpUntil([&] { return ours(below) && ours(onButton); }, 5000)) {
      seen = "another window lay over the dialog";
      continue;
    }
    SendMouse(MOUSEEVENTF_MOVE, below);
    PumpUntil([] { return false; }, 100);
    SendMouse(MOUSEEVENTF_MOVE, onButton);
    if (!PumpUntil([&] { return dlg->GetHoverControl() == target; }, 5000)) {
      seen = "the mouse never reached the button; hover is " +
             (dlg->GetHoverControl() ? testskin::Utf8(dlg->GetHoverControl()->GetName()) : std::string("nothing"));
      continue;
    }
    SendMouse(MOUSEEVENTF_LEFTDOWN, onButton);
    if (!PumpUntil([&] { return rows->presses > 0; }, 3000)) seen = "the button's press never arrived";
    SendMouse(MOUSEEVENTF_LEFTUP, onButton);
    PumpUntil([&] { return ::GetCapture() == nullptr; }, 2000);
  }
  ASSERT_EQ(rows->presses, 1) << seen;
  EXPECT_EQ(rows->pressedRow, 2);
  EXPECT_EQ(t.Count(MSG_BUTTON_DOWN), 0u) << "the press went to the button, not to the tree";
}
