// A dialog is made, shown and painted without the common controls library (under Wine it costs
// some 1.9 MB: its code and the icons it loads for tooltips); the first tooltip loads it, and
// the tooltip window is made of its class. One test in a program of its own: nothing else of
// the process may have loaded the library before.
#include <gtest/gtest.h>
#include <windows.h>

#include "TestSkin.h"

using namespace testskin;

namespace {
BOOL CALLBACK FindTooltip(HWND hwnd, LPARAM found) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}
}  // namespace

TEST(CommonControls, LoadedAtTheFirstTooltipNotWithTheFirstDialog) {
  ASSERT_EQ(GetModuleHandleW(L"comctl32.dll"), nullptr) << "the test program itself loaded the library";
  ToolkitFixture fx("<root/>");
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg width=\"200\" height=\"120\" crbk=\"FFFFFF\">"
      L"<body><rect name=\"red\" pos=\"10,10,50,50\" crbk=\"FF0000\"/></body></dlg>",
      nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(dlg->Create(dlg->GetIDTemplate(), nullptr));
  ::RedrawWindow(dlg->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpUntil([] { return false; }, 200);
  EXPECT_NE(dlg->GetBackBufferDC(), nullptr) << "the dialog did not paint";
  EXPECT_EQ(GetModuleHandleW(L"comctl32.dll"), nullptr) << "the library was loaded for a dialog that shows no tooltip";

  CControlBase* red = dlg->FindControl(L"red");
  ASSERT_NE(red, nullptr);
  dlg->SetTooltip(red, L"提示", red->GetRect(), 0);
  EXPECT_NE(GetModuleHandleW(L"comctl32.dll"), nullptr);
  HWND tip = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindTooltip, reinterpret_cast<LPARAM>(&tip));
  ASSERT_NE(tip, nullptr) << "no tooltip window was made";
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1) << "the tooltip holds no tool";
  DuiSystem::RemoveDuiDialog(dlg);
}
