// The edit box (its native window while editing, the text read through it) and the combo box
// (items from XML, the value of the last choice, the report of a change, the drop-down list).
#include <gtest/gtest.h>

#include "WidgetFixture.h"

using namespace testskin;
using namespace widgets;

namespace {
const wchar_t kBoxes[] =
    L"<edit name=\"e\" pos=\"10,10,200,40\" title=\"abc\" maxchar=\"5\"/>"
    L"<edit name=\"pw\" pos=\"10,50,200,80\" password=\"1\" number=\"1\"/>"
    L"<edit name=\"ro\" pos=\"10,90,200,120\" readonly=\"1\" title=\"fixed\"/>"
    L"<combobox name=\"sort\" pos=\"10,130,150,158\" value=\"2\">"
    L"<item text=\"最新\" value=\"1\"/><item text=\"最热\" value=\"2\"/><item title=\"评分\" value=\"4\"/></combobox>"
    L"<rect name=\"elsewhere\" pos=\"250,200,300,250\" crbk=\"EEEEEE\"/>";
}  // namespace

TEST(Edit, TextIsReadFromTheNativeWindowWhileItIsOpen) {
  DialogFixture fx(kBoxes);
  auto* e = fx.Find<CDuiEdit>(L"e");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetEditHwnd(), nullptr);
  EXPECT_EQ(e->GetEditText(), CString(L"abc"));
  fx.Click(50, 25);
  HWND edit = e->GetEditHwnd();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(IsWindowVisible(edit));
  EXPECT_EQ(GetParent(edit), fx.dlg->m_hWnd);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
  wchar_t buf[32] = {};
  GetWindowTextW(edit, buf, 32);
  EXPECT_STREQ(buf, L"abc");
  // The user types: the title learns it only when the text is read.
  SetWindowTextW(edit, L"hello");
  EXPECT_EQ(e->GetTitle(), CString(L"abc"));
  EXPECT_EQ(e->GetEditText(), CString(L"hello"));
  EXPECT_EQ(e->GetTitle(), CString(L"hello"));
  // Setting the title shows in the open window.
  e->SetTitle(L"D:\\Soft");
  GetWindowTextW(edit, buf, 32);
  EXPECT_STREQ(buf, L"D:\\Soft");
  SetWindowTextW(edit, L"typed");
  // A click elsewhere ends the editing; the text stays.
  fx.Click(270, 220);
  EXPECT_FALSE(IsWindowVisible(edit));
  EXPECT_EQ(e->GetTitle(), CString(L"typed"));
  EXPECT_EQ(e->GetEditText(), CString(L"typed"));
}

TEST(Edit, FlagsShapeTheNativeWindowAndReadOnlyOpensNone) {
  DialogFixture fx(kBoxes);
  auto* pw = fx.Find<CDuiEdit>(L"pw");
  auto* ro = fx.Find<CDuiEdit>(L"ro");
  ASSERT_NE(pw, nullptr);
  ASSERT_NE(ro, nullptr);
  fx.Click(50, 65);
  ASSERT_NE(pw->GetEditHwnd(), nullptr);
  LONG style = GetWindowLongW(pw->GetEditHwnd(), GWL_STYLE);
  EXPECT_TRUE(style & ES_PASSWORD);
  EXPECT_TRUE(style & ES_NUMBER);
  EXPECT_FALSE(style & ES_MULTILINE);
  fx.Click(50, 105);
  EXPECT_EQ(ro->GetEditHwnd(), nullptr);
  EXPECT_EQ(ro->GetEditText(), CString(L"fixed"));
  EXPECT_FALSE(IsWindowVisible(pw->GetEditHwnd())) << "the password box lost the focus";
}

TEST(ComboBox, ValueOfTheLastChoiceAndOneReportPerChange) {
  DialogFixture fx(kBoxes);
  auto* combo = fx.Find<CDuiComboBox>(L"sort");
  ASSERT_NE(combo, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, h, L"", FALSE);
  ASSERT_EQ(combo->GetItemCount(), 3);
  EXPECT_EQ(combo->GetItem(2)->strText, CString(L"评分"));
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetComboValue(), CString(L"2"));
  struct Case {
    int index;
    BOOL accepted;
    size_t reports;  // message 1 from "sort" so far
    const wchar_t* value;
  } cases[] = {{2, TRUE, 1, L"4"}, {2, TRUE, 1, L"4"}, {5, FALSE, 1, L"4"}, {-1, FALSE, 1, L"4"}, {0, TRUE, 2, L"1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(combo->SelectItem(c.index), c.accepted) << c.index;
    EXPECT_EQ(h->Count(L"sort", MSG_BUTTON_DOWN), c.reports) << c.index;
    EXPECT_EQ(combo->GetComboValue(), CString(c.value)) << c.index;
  }
  EXPECT_EQ(h->messages.back().wParam, 0u);
  // Setting a value in code is no user's choice: no report.
  EXPECT_TRUE(combo->SetComboValue(L"2"));
  EXPECT_FALSE(combo->SetComboValue(L"9"));
  EXPECT_EQ(combo->GetComboValue(), CString(L"2"));
  EXPECT_EQ(h->Count(L"sort", MSG_BUTTON_DOWN), 2u);
}

TEST(ComboBox, TheDropDownChoosesAndEscapeCancels) {
  DialogFixture fx(kBoxes);
  auto* combo = fx.Find<CDuiComboBox>(L"sort");
  ASSERT_NE(combo, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, h, L"", FALSE);
  fx.Click(60, 144);
  ASSERT_TRUE(combo->IsDropDownOpen());
  HWND list = combo->GetDropDownHwnd();
  ASSERT_NE(list, nullptr);
  RECT rc;
  GetWindowRect(list, &rc);
  POINT below = {10, 158};
  ClientToScreen(fx.dlg->m_hWnd, &below);
  EXPECT_EQ(rc.left, below.x);
  EXPECT_EQ(rc.top, below.y) << "the list opens under the box";
  EXPECT_EQ(rc.right - rc.left, 140);
  // Rows of 24 pixels under a 1-pixel frame: the third row is "评分".
  SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(20, 1 + 2 * 24 + 10));
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 1 + 2 * 24 + 10));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(20, 1 + 2 * 24 + 10));
  EXPECT_FALSE(combo->IsDropDownOpen());
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(combo->GetComboValue(), CString(L"4"));
  EXPECT_EQ(h->Count(L"sort", MSG_BUTTON_DOWN), 1u);
  ASSERT_TRUE(combo->OpenDropDown());
  SendMessageW(combo->GetDropDownHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(combo->IsDropDownOpen());
  ASSERT_TRUE(combo->OpenDropDown());
  // A press outside the list (the mouse is captured) closes it without a choice.
  SendMessageW(combo->GetDropDownHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-50, -50));
  EXPECT_FALSE(combo->IsDropDownOpen());
  EXPECT_EQ(combo->GetComboValue(), CString(L"4"));
  EXPECT_EQ(h->Count(L"sort", MSG_BUTTON_DOWN), 1u);
}
