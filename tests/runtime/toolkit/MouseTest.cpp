// Real mouse input on the virtual display: SendInput presses and releases over a button of a
// shown dialog, and the handler sees the button's press and click.
#include <gtest/gtest.h>

#include "TestSkin.h"

using namespace testskin;

namespace {
void SendMouse(DWORD flags, int x, int y) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(in));
}
}  // namespace

TEST(RealMouse, ClickOnAButtonReachesTheHandler) {
  ToolkitFixture fx("<root/>");
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg width=\"240\" height=\"160\" topmost=\"1\" crbk=\"EEEEEE\"><body>"
      L"<button name=\"press\" pos=\"60,50,180,110\" title=\"按我\" crbk=\"1E88E5\" crhover=\"64B5F6\"/>"
      L"</body></dlg>",
      nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(dlg, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(dlg, h, L"", FALSE);
  ASSERT_TRUE(dlg->Create(dlg->GetIDTemplate(), nullptr));
  dlg->ShowWindow(SW_SHOW);
  SetForegroundWindow(dlg->m_hWnd);
  PumpUntil([&] { return IsWindowVisible(dlg->m_hWnd) != FALSE; }, 5000);
  PumpUntil([] { return false; }, 200);
  POINT pt = {120, 80};
  ClientToScreen(dlg->m_hWnd, &pt);
  // Move in two steps so that the window sees the mouse enter, then press and release.
  SendMouse(MOUSEEVENTF_MOVE, pt.x - 20, pt.y);
  PumpUntil([] { return false; }, 100);
  SendMouse(MOUSEEVENTF_MOVE, pt.x, pt.y);
  PumpUntil([&] { return dlg->GetHoverControl() == dlg->FindControl(L"press"); }, 5000);
  SendMouse(MOUSEEVENTF_LEFTDOWN, pt.x, pt.y);
  ASSERT_TRUE(PumpUntil([&] { return h->Count(L"press", MSG_BUTTON_DOWN) == 1; }, 10000));
  SendMouse(MOUSEEVENTF_LEFTUP, pt.x, pt.y);
  ASSERT_TRUE(PumpUntil([&] { return h->Count(L"press", MSG_BUTTON_UP) == 1; }, 10000));
  EXPECT_EQ(h->messages[0].uID, dlg->FindControl(L"press")->GetID());
  DuiSystem::RemoveDuiDialog(dlg);
}
