// The working controls the skin uses beyond buttons: scroll bars and scrolling panels, layouts,
// check and radio buttons, progress bars and tooltips.
#include <gtest/gtest.h>

#include "TestSkin.h"

using namespace testskin;

namespace {
// Builds small dialogs from XML and checks how their controls are placed, scrolled, clicked and
// hovered. Tests that only read positions have the dialog rendered once into its back buffer,
// while those that send mouse messages ask for a real window. The controls are then found by name,
// and their rectangles and states are compared with values worked out from the 300 x 200 dialog.
// Each test keeps a toolkit fixture alive around its dialog and removes the dialog before the
// fixture goes.
CDlgBase* MakeDialog(const wchar_t* body, BOOL window) {
  CString xml = L"<?xml version=\"1.0\"?><dlg width=\"300\" height=\"200\" show=\"0\"><body>";
  xml += body;
  xml += L"</body></dlg>";
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(xml, nullptr, L"", FALSE, 0, TRUE);
  if (dlg && window) dlg->Create(dlg->GetIDTemplate(), nullptr);
  if (dlg && !window) dlg->RenderToBackBuffer();
  return dlg;
}
}  // namespace

TEST(Controls, ScrollBarKeepsItsPositionInRange) {
  ToolkitFixture fx("<root/>");
  CDuiScrollVertical bar(nullptr, nullptr);
  bar.SetMaxRange(100);
  bar.SetRowRange(30);
  // One row is 30 units. From 90 another row would reach 120 and is held at 100, which still
  // counts as a move; the next call changes nothing and gives FALSE. Likewise -5 rows would go to
  // -50 and stop at 0.
  struct Step {
    int rows;
    BOOL moved;
    int pos;
  } steps[] = {{1, TRUE, 30}, {2, TRUE, 90}, {1, TRUE, 100}, {1, FALSE, 100}, {-5, TRUE, 0}, {-1, FALSE, 0}};
  for (const auto& s : steps) {
    EXPECT_EQ(bar.ScrollRows(s.rows), s.moved) << s.rows;
    EXPECT_EQ(bar.GetCurrentPos(), s.pos);
  }
  EXPECT_TRUE(bar.SetCurrentPos(500));
  EXPECT_EQ(bar.GetCurrentPos(), 100);
  bar.SetMaxRange(40);  // a smaller range pulls the position in
  EXPECT_EQ(bar.GetCurrentPos(), 40);
  // The result of the call is left open: it may give FALSE, or TRUE with the position at 0. The
  // next line then insists on 0 either way.
  EXPECT_FALSE(bar.SetCurrentPos(-3) && bar.GetCurrentPos() != 0);
  EXPECT_EQ(bar.GetCurrentPos(), 0);
}

TEST(Controls, ScrollingPanelMovesItsChildren) {
  ToolkitFixture fx("<root/>");
  CDlgBase* dlg = MakeDialog(
      L"<div name=\"list\" pos=\"0,0,200,100\" scroll=\"1\">"
      L"<rect name=\"first\" pos=\"0,0,-0,80\" crbk=\"FF0000\"/><rect name=\"last\" pos=\"0,80,-0,250\" "
      L"crbk=\"00FF00\"/>"
      L"</div><div name=\"short\" pos=\"200,0,300,100\" scroll=\"1\"><rect name=\"fits\" pos=\"0,0,-0,50\"/></div>",
      FALSE);
  ASSERT_NE(dlg, nullptr);
  auto* list = dynamic_cast<CDuiPanel*>(dlg->FindControl(L"list"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(dlg->FindControl(L"first")->GetRect(), CRect(0, 0, 192, 80));  // room for the bar
  EXPECT_EQ(list->GetScrollOffset(), 0);
  EXPECT_TRUE(list->OnScroll(TRUE, 1, CPoint(50, 50)));
  EXPECT_GT(list->GetScrollOffset(), 0);
  // The panel starts at y = 0, so a child placed at its top sits at minus the offset once
  // scrolled. Rectangles are in dialog coordinates and move with the scrolling.
  EXPECT_EQ(dlg->FindControl(L"first")->GetRect().top, -list->GetScrollOffset());
  EXPECT_EQ(dlg->FindControl(L"first")->GetParentScrollOffset(), list->GetScrollOffset());
  for (int i = 0; i < 50; ++i) list->OnScroll(TRUE, 1, CPoint(50, 50));
  EXPECT_EQ(list->GetScrollOffset(), 150);  // 250 of content in 100 of panel
  // The last child ends at 250 in the content, and 250 - 150 puts it on the panel's bottom edge.
  // Scrolling can't go past that.
  EXPECT_EQ(dlg->FindControl(L"last")->GetRect().bottom, 100);
  auto* fits = dynamic_cast<CDuiPanel*>(dlg->FindControl(L"short"));
  EXPECT_FALSE(fits->OnScroll(TRUE, 1, CPoint(250, 50)));  // nothing to scroll
  // The content fits, so no room is taken for a bar and the child keeps the full width of 100,
  // unlike the 192 of 200 in the other panel.
  EXPECT_EQ(dlg->FindControl(L"fits")->GetRect(), CRect(200, 0, 300, 50));
  DuiSystem::RemoveDuiDialog(dlg);
}

TEST(Controls, LayoutStacksItsChildren) {
  ToolkitFixture fx("<root/>");
  CDlgBase* dlg = MakeDialog(
      L"<layout pos=\"10,10,210,40\" type=\"horizontal\" gap=\"4\">"
      L"<button name=\"a\" width=\"50\"/><button name=\"b\"/><button name=\"hidden\" width=\"30\" show=\"0\"/>"
      L"<button name=\"c\"/></layout>"
      L"<layout pos=\"0,100,100,200\"><text name=\"v1\" height=\"20\"/><text name=\"v2\"/></layout>",
      FALSE);
  ASSERT_NE(dlg, nullptr);
  // The hidden button takes neither width nor a gap. Three buttons remain with two gaps of 4, and
  // the two without a width share what is left.
  EXPECT_EQ(dlg->FindControl(L"a")->GetRect(), CRect(10, 10, 60, 40));
  EXPECT_EQ(dlg->FindControl(L"b")->GetRect(), CRect(64, 10, 135, 40));  // (200 - 50 - 8) / 2 = 71
  EXPECT_EQ(dlg->FindControl(L"c")->GetRect(), CRect(139, 10, 210, 40));
  EXPECT_EQ(dlg->FindControl(L"v1")->GetRect(), CRect(0, 100, 100, 120));
  // Without a type the layout stacks downwards. The first text takes its 20, and the one without a
  // height gets the other 80.
  EXPECT_EQ(dlg->FindControl(L"v2")->GetRect(), CRect(0, 120, 100, 200));
  DuiSystem::RemoveDuiDialog(dlg);
}

TEST(Controls, CheckRadioAndProgress) {
  ToolkitFixture fx("<root/>");
  CDlgBase* dlg = MakeDialog(
      L"<chkbtn name=\"check\" pos=\"0,0,100,20\" title=\"记住\"/>"
      L"<radiobtn name=\"r1\" group=\"g\" value=\"1\" check=\"1\" pos=\"0,30,100,50\"/>"
      L"<radiobtn name=\"r2\" group=\"g\" value=\"2\" pos=\"0,60,100,80\"/>"
      L"<radiobtn name=\"other\" group=\"h\" check=\"true\" pos=\"0,90,100,110\"/>"
      L"<progress name=\"bar\" pos=\"0,120,100,130\" value=\"150\"/>",
      TRUE);
  ASSERT_NE(dlg, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(dlg, h, L"", FALSE);
  // Sends press and release at the same point, in client coordinates. SendMessage returns only
  // after the window has handled the message, so the state can be checked straight away.
  auto click = [&](int x, int y) {
    dlg->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    dlg->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  auto* check = dynamic_cast<CDuiCheckButton*>(dlg->FindControl(L"check"));
  click(10, 10);
  EXPECT_TRUE(check->GetCheck());
  click(10, 10);
  EXPECT_FALSE(check->GetCheck());
  // One message for switching on and one for switching off. This has to be checked before the
  // radio buttons are clicked, because the next line reads the last message recorded.
  ASSERT_EQ(h->Count(L"check", MSG_BUTTON_UP), 2u);
  EXPECT_EQ(h->messages.back().wParam, 0u);  // the new state
  auto* r1 = dynamic_cast<CDuiRadioButton*>(dlg->FindControl(L"r1"));
  auto* r2 = dynamic_cast<CDuiRadioButton*>(dlg->FindControl(L"r2"));
  auto* other = dynamic_cast<CDuiRadioButton*>(dlg->FindControl(L"other"));
  click(10, 70);
  EXPECT_TRUE(r2->GetCheck());
  EXPECT_FALSE(r1->GetCheck());
  EXPECT_TRUE(other->GetCheck());  // another group
  auto* bar = dynamic_cast<CDuiProgress*>(dlg->FindControl(L"bar"));
  EXPECT_EQ(bar->GetProgress(), 100);  // held within its maximum
  bar->SetProgress(-5);
  EXPECT_EQ(bar->GetProgress(), 0);
  DuiSystem::RemoveDuiDialog(dlg);
}

TEST(Controls, TooltipFollowsTheHoveredControl) {
  ToolkitFixture fx("<root/>");
  CDlgBase* dlg = MakeDialog(
      L"<button name=\"tipped\" pos=\"0,0,100,50\" tip=\"一键安装\" tip-width=\"120\"/>"
      L"<button name=\"plain\" pos=\"100,0,200,50\"/>",
      TRUE);
  ASSERT_NE(dlg, nullptr);
  dlg->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(dlg->GetTooltipOwner(), dlg->FindControl(L"tipped"));
  dlg->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(150, 10));
  EXPECT_EQ(dlg->GetTooltipOwner(), nullptr);
  CControlBase* plain = dlg->FindControl(L"plain");
  // A control without a tip of its own can still show one by a direct call, and becomes the owner
  // until it hides it.
  plain->ShowTooltip(L"单元格全文", CRect(100, 0, 200, 25), 200);
  EXPECT_EQ(dlg->GetTooltipOwner(), plain);
  plain->HideTooltip();
  EXPECT_EQ(dlg->GetTooltipOwner(), nullptr);
  DuiSystem::RemoveDuiDialog(dlg);
}

TEST(Controls, SetPosPlacesAgainThroughTheParent) {
  ToolkitFixture fx("<root/>");
  CDlgBase* dlg = MakeDialog(
      L"<layout name=\"row\" pos=\"0,0,200,30\" type=\"horizontal\"><button name=\"a\" width=\"50\"/>"
      L"<button name=\"b\"/></layout><rect name=\"free\" pos=\"10,10,20,20\"/>",
      FALSE);
  ASSERT_NE(dlg, nullptr);
  dlg->FindControl(L"free")->SetPos(L"-20,-20,-10,-10");
  // Negative values count from the right and bottom edges: 300 - 20 = 280 and 200 - 20 = 180.
  EXPECT_EQ(dlg->FindControl(L"free")->GetRect(), CRect(280, 180, 290, 190));
  dlg->FindControl(L"row")->SetPos(L"0,50,100,80");
  // Moving the layout places its children again: the first keeps its width of 50, and the second
  // shrinks from 150 to the 50 left.
  EXPECT_EQ(dlg->FindControl(L"b")->GetRect(), CRect(50, 50, 100, 80));
  DuiSystem::RemoveDuiDialog(dlg);
}
