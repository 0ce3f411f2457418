// Real mouse and keyboard input on a shown window: SendInput clicks into a "Myedit" box, types
// into its edit window and presses its search image; the handler gets the press while the edit
// window is open and reads the typed text. Run alone (it moves the display's mouse).
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "ProgramDialog.h"
#include "controls/DuiMyEdit.h"

using namespace testskin;
using programtest::ProgramDialog;

namespace {

void SendMouse(DWORD flags, POINT pt) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = pt.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = pt.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(in));
}

void SendKey(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(in));
}

struct SearchHandler : RecordingHandler {
  std::function<void()> onSearch;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM w, LPARAM l) override {
    if (name == L"edit-search" && msg == MSG_BUTTON_DOWN && onSearch) onSearch();
    return RecordingHandler::OnDuiMessage(uID, name, msg, w, l);
  }
};

}  // namespace

TEST(MyEditRealInput, TypedTextIsReadWhenTheSearchImageIsPressed) {
  TempFolder files;
  files.Write(L"search.bmp", MakeBmp(80, 20, [](int x, int) { return x < 20 ? 0x888888u : 0x1E88E5u; }));
  CString body;
  body.Format(
      L"<Myedit name=\"edit-search\" pos=\"20,20,+226,+28\" tip=\"搜索软件\" crback=\"FFFFFF\" "
      L"small-image=\"%s\" maxchar=\"100\" autohscroll=\"1\"/>",
      (const wchar_t*)files.Path(L"search.bmp"));
  ProgramDialog fx(std::wstring(body.GetString()), 300, 120, false);
  ASSERT_NE(fx.dlg, nullptr);
  auto* handler = new SearchHandler;
  DuiSystem::RegisterHandler(fx.dlg, handler, L"", FALSE);
  ASSERT_TRUE(fx.dlg->Create(fx.dlg->GetIDTemplate(), nullptr));
  fx.dlg->ShowWindow(SW_SHOW);
  SetForegroundWindow(fx.dlg->m_hWnd);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(fx.dlg->m_hWnd) != FALSE; }, 5000));
  auto* box = fx.Find<CDuiMyEdit>(L"edit-search");
  ASSERT_NE(box, nullptr);
  auto editHwnd = [&] { return box->GetEditWindow() ? box->GetEditWindow()->m_hWnd : nullptr; };

  CString textAtSearch;
  bool editingAtSearch = false;
  handler->onSearch = [&] {
    editingAtSearch = editHwnd() && IsWindowVisible(editHwnd());
    textAtSearch = box->GetEditText();
  };

  auto screen = [&](int x, int y) {
    POINT pt = {x, y};
    ClientToScreen(fx.dlg->m_hWnd, &pt);
    return pt;
  };
  // Into the text: the box takes the focus and opens its edit window.
  POINT text = screen(80, 34);
  SendMouse(MOUSEEVENTF_MOVE, {text.x - 30, text.y});
  SendMouse(MOUSEEVENTF_MOVE, text);
  ASSERT_TRUE(PumpUntil([&] { return fx.dlg->GetHoverControl() == box; }, 5000)) << "the box never saw the mouse";
  SendMouse(MOUSEEVENTF_LEFTDOWN, text);
  SendMouse(MOUSEEVENTF_LEFTUP, text);
  ASSERT_TRUE(PumpUntil([&] { return editHwnd() && GetFocus() == editHwnd(); }, 5000))
      << "no focused edit window; focus on " << GetFocus() << ", edit window " << editHwnd();

  for (WORD vk : {(WORD)'Q', (WORD)'Q', (WORD)'1'}) {
    SendKey(vk, false);
    SendKey(vk, true);
  }
  CString typed;
  ASSERT_TRUE(PumpUntil(
      [&] {
        typed = editHwnd() ? box->GetEditWindow()->GetWindowText() : CString();
        return typed == L"qq1";
      },
      5000))
      << "the edit window holds \"" << Utf8(typed) << "\"";

  // The search image (the right 20 x 20, frames of 20): press and release.
  POINT image = screen(20 + 226 - 2 - 10, 34);
  SendMouse(MOUSEEVENTF_MOVE, image);
  // Input keeps its order: once the cursor is there, the press comes after the move.
  POINT seen = {};
  ASSERT_TRUE(PumpUntil(
      [&] {
        GetCursorPos(&seen);
        return seen.x == image.x && seen.y == image.y;
      },
      5000))
      << "the cursor is at " << seen.x << "," << seen.y;
  SendMouse(MOUSEEVENTF_LEFTDOWN, image);
  ASSERT_TRUE(PumpUntil([&] { return handler->Count(L"edit-search", MSG_BUTTON_DOWN) == 1; }, 5000))
      << "no press report";
  SendMouse(MOUSEEVENTF_LEFTUP, image);
  // Two release reports: the click into the text (2, 2), then the image (1, 2).
  ASSERT_TRUE(PumpUntil([&] { return handler->Count(L"edit-search", box->GetID()) == 2; }, 5000))
      << handler->Count(L"edit-search", box->GetID()) << " release reports";
  EXPECT_TRUE(editingAtSearch) << "the press came after the edit window was hidden";
  EXPECT_EQ(textAtSearch, L"qq1");
  EXPECT_FALSE(editHwnd() && IsWindowVisible(editHwnd()));
  EXPECT_EQ(box->GetTitle(), L"qq1");
  std::vector<std::pair<WPARAM, LPARAM>> releases;
  for (const Received& r : handler->messages)
    if (r.msg == box->GetID()) releases.push_back({r.wParam, r.lParam});
  EXPECT_EQ(releases, (std::vector<std::pair<WPARAM, LPARAM>>{{2, 2}, {1, 2}}));
}
