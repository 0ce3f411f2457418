// The makers' edit box "Myedit": image frames by proportion and the small image's click area,
// the press report while the edit window is open, the down frame, tip and text colours,
// password, read-only, Enter, a changed rectangle, disabling, the edit window's place, font and
// background colour; drawing checked at pixels of the dialog's back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "ProgramDialog.h"
#include "controls/DuiMyEdit.h"
#include "controls/MyCBkColorEdit.h"

using namespace testskin;
using namespace widgets;
using programtest::ProgramDialog;

namespace {

// Frame colours of the test strips: normal, hover, down, disabled.
const unsigned kFrameColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};

// A strip of `frames` frames of w x h, frame i in kFrameColours[i % 4].
std::string Strip(int w, int h, int frames) {
  int fw = w / frames;
  return MakeBmp(w, h, [=](int x, int) { return kFrameColours[(x / fw) % 4]; });
}

// The box at (20,20)-(220,48) of a 400 x 300 dialog, with the images under the test's folder.
class EditDialog {
 public:
  explicit EditDialog(const std::wstring& attributes, const std::wstring& more = L"",
                      RecordingHandler* recorder = nullptr, bool window = true) {
    files.Write(L"small4.bmp", Strip(64, 16, 4));
    files.Write(L"small2.bmp", Strip(32, 16, 2));
    files.Write(L"back4.bmp", MakeBmp(40, 10, [](int x, int) {
                  const unsigned colours[4] = {0xE0E0E0, 0xC0C0FF, 0xFFE0A0, 0x404040};
                  return colours[x / 10];
                }));
    CString body;
    body.Format(L"<Myedit name=\"box\" pos=\"20,20,220,48\" %s/>%s", attributes.c_str(), more.c_str());
    body.Replace(L"$", files.Root());
    fx.reset(new ProgramDialog(std::wstring(body.GetString()), 400, 300, window));
    if (!window) fx->dlg->RenderToBackBuffer();  // lays the controls out without a window
    handler = recorder ? recorder : new RecordingHandler;
    DuiSystem::RegisterHandler(fx->dlg, handler, L"", FALSE);
    box = fx->Find<CDuiMyEdit>(L"box");
  }
  HWND EditHwnd() const { return box && box->GetEditWindow() ? box->GetEditWindow()->m_hWnd : nullptr; }
  bool Editing() const { return EditHwnd() && IsWindowVisible(EditHwnd()); }
  // Types into the open edit window as the keyboard would.
  void Type(const wchar_t* text) {
    for (const wchar_t* c = text; *c; c++) SendMessageW(EditHwnd(), WM_CHAR, *c, 1);
  }
  size_t Reports(UINT msg, WPARAM wParam, LPARAM lParam) {
    size_t n = 0;
    for (const Received& r : handler->messages)
      if (r.name == L"box" && r.msg == msg && r.wParam == wParam && r.lParam == lParam) n++;
    return n;
  }

  TempFolder files;
  std::unique_ptr<ProgramDialog> fx;
  RecordingHandler* handler = nullptr;
  CDuiMyEdit* box = nullptr;
};

// Pixels of the area whose colour leans to the given primary (0 red, 1 green, 2 blue).
int CountLeaning(ProgramDialog& fx, const CRect& area, int primary) {
  int n = 0;
  for (int y = area.top; y < area.bottom; y++)
    for (int x = area.left; x < area.right; x++) {
      unsigned p = fx.Pixel(x, y);
      int c[3] = {(int)(p >> 16) & 0xFF, (int)(p >> 8) & 0xFF, (int)p & 0xFF};
      int others = std::max(c[(primary + 1) % 3], c[(primary + 2) % 3]);
      if (c[primary] > 120 && c[primary] - others > 80) n++;
    }
  return n;
}

}  // namespace

TEST(MyEdit, IsItsOwnTagAndReadsLikeTheToolkitsEditBox) {
  EditDialog d(L"title=\"abc\"");
  ASSERT_NE(d.box, nullptr);
  EXPECT_STREQ(d.box->GetClassTag(), L"Myedit");
  EXPECT_TRUE(d.box->IsClassTag(L"Myedit"));
  EXPECT_FALSE(d.box->IsClassTag(L"edit"));
  EXPECT_FALSE(d.box->IsClassTag(L"myedit"));
  CDuiEdit* asEdit = dynamic_cast<CDuiEdit*>(d.fx->dlg->FindControl(L"box"));
  ASSERT_NE(asEdit, nullptr);
  EXPECT_EQ(asEdit->GetEditText(), L"abc");
  EXPECT_TRUE(d.box->GetTabStop());
  EXPECT_TRUE(d.box->IsWantReturn());
  EXPECT_EQ(d.box->GetImageCount(), 4);
}

TEST(MyEdit, AttributesAreCheckedAndUnknownOnesRejected) {
  EditDialog d(L"", L"", nullptr, false);
  ASSERT_NE(d.box, nullptr);
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
    HRESULT result;
  } cases[] = {
      {L"password", L"1", S_OK},
      {L"readonly", L"true", S_OK},
      {L"wantreturn", L"0", S_OK},
      {L"maxchar", L"20", S_OK},
      {L"crtip", L"AAAAAA", S_OK},
      {L"crback", L"", E_FAIL},
      {L"left-image", L"", E_FAIL},
      {L"small-image", L"", E_FAIL},
      {L"small-image", L"none.png", E_FAIL},
      {L"prompt", L"toolkit's", E_FAIL},
      {L"crframe", L"FF0000", E_FAIL},
      {L"nosuch", L"1", E_FAIL},
      {L"title", L"x", S_OK},
      {L"tip", L"搜索软件", S_OK},
  };
  for (const Case& c : cases)
    EXPECT_EQ(d.box->SetAttribute(c.name, c.value, FALSE), c.result) << Utf8(c.name) << "=" << Utf8(c.value);
  EXPECT_FALSE(d.box->IsWantReturn());
  EXPECT_TRUE(d.box->IsReadOnly());
  EXPECT_FALSE(d.box->IsBackgroundSet()) << "an empty crback sets nothing";
  // Flags are on for "true" or an integer above 0, off for anything else.
  for (const wchar_t* off : {L"0", L"-1", L"yes", L"on", L""}) {
    d.box->SetAttribute(L"password", L"1", FALSE);
    d.box->SetAttribute(L"password", off, FALSE);
    EXPECT_FALSE(d.box->IsPassword()) << Utf8(off);
  }
}

TEST(MyEdit, ImagesAreCutIntoFramesByTheirProportions) {
  struct Case {
    int w, h;
    CSize frame;
    BOOL clickable;
  } cases[] = {
      {64, 16, CSize(16, 16), TRUE},                                   // four 16 x 16 frames
      {48, 16, CSize(12, 16), TRUE},                                   // three times as wide: still a strip of four
      {32, 16, CSize(16, 16), FALSE},                                  // two square frames
      {16, 16, CSize(16, 16), FALSE}, {40, 16, CSize(16, 16), FALSE},  // two squares and a rest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    EditDialog d(L"", L"", nullptr, false);
    d.files.Write(L"img.bmp", MakeBmp(c.w, c.h, [](int, int) { return 0x123456u; }));
    ASSERT_EQ(d.box->SetAttribute(L"small-image", d.files.Path(L"img.bmp"), FALSE), S_OK);
    ASSERT_EQ(d.box->SetAttribute(L"left-image", d.files.Path(L"img.bmp"), FALSE), S_OK);
    EXPECT_EQ(d.box->IsSmallImageClickable(), c.clickable);
    CRect small = d.box->GetSmallImageRect();
    EXPECT_EQ(small.Size(), c.frame);
    EXPECT_EQ(small.right, 218) << "2 pixels in from the right";
    EXPECT_EQ(small.top, 20 + (28 - c.frame.cy) / 2);
    // The text area keeps clear of both images.
    EXPECT_EQ(d.box->GetTextArea(), CRect(20 + c.frame.cx + 6, 24, 220 - c.frame.cx - 3, 44));
  }
}

TEST(MyEdit, TheSmallImageIsClickableExactlyOverItsFrame) {
  // The clickable image lies at (202,26)-(218,42).
  struct Case {
    int x, y;
    bool report;
  } cases[] = {{202, 26, true},  {217, 41, true},  {210, 34, true}, {201, 34, false},
               {218, 34, false}, {210, 25, false}, {210, 42, false}};
  EditDialog d(L"small-image=\"$\\small4.bmp\"");
  ASSERT_TRUE(d.box->IsSmallImageClickable());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ")");
    d.fx->Click(300, 200);  // nothing there: the box loses the focus
    d.handler->messages.clear();
    d.fx->Click(c.x, c.y);
    EXPECT_EQ(d.Reports(MSG_BUTTON_DOWN, 0, 0), c.report ? 1u : 0u);
    // The release report names the place: 1 on the image, 2 elsewhere, under the control's id.
    EXPECT_EQ(d.Reports(d.box->GetID(), c.report ? 1 : 2, 2), 1u);
    EXPECT_TRUE(d.Editing()) << "the press gave the box the focus";
  }
}

TEST(MyEdit, ASmallImageOfSquareFramesIsNoButton) {
  EditDialog d(L"small-image=\"$\\small2.bmp\"");
  ASSERT_FALSE(d.box->IsSmallImageClickable());
  d.fx->Click(210, 34);
  EXPECT_EQ(d.Reports(MSG_BUTTON_DOWN, 0, 0), 0u);
  EXPECT_EQ(d.Reports(d.box->GetID(), 1, 2), 0u);
}

namespace {
// Reads the text as the search does when the small image's press arrives, and looks whether
// the edit window is open at that moment.
struct PressWatcher : RecordingHandler {
  std::function<void()> onPress;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM w, LPARAM l) override {
    if (name == L"box" && msg == MSG_BUTTON_DOWN && onPress) onPress();
    return RecordingHandler::OnDuiMessage(uID, name, msg, w, l);
  }
};
}  // namespace

TEST(MyEdit, PressReportComesWhileEditingAndTheTypedTextIsReadable) {
  auto* watcher = new PressWatcher;
  EditDialog d(L"small-image=\"$\\small4.bmp\"", L"", watcher);
  CString textAtReport;
  bool editingAtReport = false;
  watcher->onPress = [&] {
    editingAtReport = d.Editing();
    textAtReport = d.box->GetEditText();
  };
  d.fx->Click(60, 34);
  ASSERT_TRUE(d.Editing());
  d.Type(L"qq软件");
  EXPECT_EQ(d.box->GetTitle(), L"") << "the title follows the window only when it is read";
  d.fx->Press(210, 34);
  EXPECT_EQ(watcher->Count(L"box", MSG_BUTTON_DOWN), 1u);
  EXPECT_TRUE(editingAtReport);
  EXPECT_EQ(textAtReport, L"qq软件");
  EXPECT_FALSE(d.Editing()) << "the window is hidden after the report";
  EXPECT_EQ(d.box->GetTitle(), L"qq软件");
  d.fx->Release(210, 34);
  EXPECT_EQ(d.Reports(d.box->GetID(), 1, 2), 1u);
}

TEST(MyEdit, PressingTheSmallImageTwiceTogglesItsDownFrame) {
  EditDialog d(L"small-image=\"$\\small4.bmp\"");
  d.fx->Render();
  EXPECT_TRUE(Near(d.fx->Pixel(210, 34), kFrameColours[0])) << std::hex << d.fx->Pixel(210, 34);
  d.fx->Move(210, 34);
  EXPECT_EQ(d.box->GetSmallImageState(), 1);
  struct Step {
    int state;
    unsigned colour;
  } steps[] = {{2, kFrameColours[2]}, {1, kFrameColours[1]}, {2, kFrameColours[2]}};
  // The hover move the dialog posts after a release.
  auto hoverMoveHandled = [&] {
    MSG queued;
    return !PeekMessageW(&queued, d.fx->dlg->m_hWnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE);
  };
  for (const Step& s : steps) {
    d.fx->Click(210, 34);
    ASSERT_TRUE(PumpUntil(hoverMoveHandled, 5000)) << "the move posted after the release stayed queued";
    EXPECT_EQ(d.box->GetSmallImageState(), s.state);
    d.fx->Render();
    EXPECT_TRUE(Near(d.fx->Pixel(210, 34), s.colour))
        << "state " << s.state << ": " << std::hex << d.fx->Pixel(210, 34);
  }
  EXPECT_EQ(d.Reports(MSG_BUTTON_DOWN, 0, 0), 3u);
  // Leaving the box keeps a latched image down; the hover frame of the box goes.
  d.fx->Move(300, 200);
  EXPECT_EQ(d.box->GetSmallImageState(), 2);
}

TEST(MyEdit, BackgroundFramesFollowHoverFocusAndDisabling) {
  EditDialog d(L"image=\"$\\back4.bmp\" small-image=\"$\\small4.bmp\"",
               L"<button name=\"other\" pos=\"20,100,120,130\" tabstop=\"1\"/>");
  const unsigned back[4] = {0xE0E0E0, 0xC0C0FF, 0xFFE0A0, 0x404040};
  auto frameAt = [&](int expected) {
    d.fx->Render();
    unsigned seen = d.fx->Pixel(30, 22);
    EXPECT_TRUE(Near(seen, back[expected])) << "frame " << expected << ": " << std::hex << seen;
  };
  frameAt(0);
  d.fx->Move(60, 34);
  EXPECT_EQ(d.box->GetControlState(), 1);
  frameAt(1);
  d.fx->Move(300, 200);
  frameAt(0);
  ASSERT_TRUE(d.box->SetControlFocus(TRUE));
  EXPECT_EQ(d.box->GetControlState(), 2);
  EXPECT_TRUE(d.box->IsDown());
  frameAt(2);
  d.box->SetDisable(TRUE);
  EXPECT_EQ(d.box->GetControlState(), 3);
  EXPECT_EQ(d.box->GetSmallImageState(), 3);
  EXPECT_EQ(d.box->GetEditWindow(), nullptr);
  frameAt(3);
  EXPECT_TRUE(Near(d.fx->Pixel(210, 34), kFrameColours[3]));
  d.fx->Click(60, 34);
  EXPECT_EQ(d.box->GetControlState(), 3) << "the mouse does nothing while disabled";
  EXPECT_FALSE(d.Editing());
  d.box->SetDisable(FALSE);
  EXPECT_EQ(d.box->GetControlState(), 2) << "still down: back to the focused frame";
}

TEST(MyEdit, TipInTipColourUntilTextIsTypedThenTextColour) {
  EditDialog d(L"tip=\"MMMM\" crtip=\"FF0000\" crtext=\"0000FF\" font-size=\"16\"",
               L"<button name=\"other\" pos=\"20,100,120,130\" tabstop=\"1\"/>");
  const CRect text(26, 26, 200, 44);
  d.fx->Render();
  EXPECT_GT(CountLeaning(*d.fx, text, 0), 10) << "the tip in red";
  EXPECT_EQ(CountLeaning(*d.fx, text, 2), 0);
  d.fx->Click(60, 34);
  ASSERT_TRUE(d.Editing());
  d.Type(L"WWWW");
  d.fx->Click(60, 115);  // the other control takes the focus
  EXPECT_FALSE(d.Editing());
  EXPECT_EQ(d.box->GetTitle(), L"WWWW");
  d.fx->Render();
  EXPECT_GT(CountLeaning(*d.fx, text, 2), 10) << "the text in blue";
  EXPECT_EQ(CountLeaning(*d.fx, text, 0), 0) << "no tip once there is text";
}

TEST(MyEdit, PasswordShowsOneStarPerCharacterDrawnAndWhileEditing) {
  EditDialog d(L"password=\"1\" title=\"ab1\" crtext=\"000000\"",
               L"<Myedit name=\"stars\" pos=\"20,120,220,148\" title=\"***\" crtext=\"000000\"/>");
  d.fx->Render();
  int differing = 0, inked = 0;
  for (int y = 24; y < 44; y++)
    for (int x = 26; x < 200; x++) {
      unsigned a = d.fx->Pixel(x, y), b = d.fx->Pixel(x, y + 100);
      if (!Near(a, b, 8)) differing++;
      if (!Near(a, 0xFFFFFF, 40)) inked++;
    }
  EXPECT_GT(inked, 10);
  EXPECT_EQ(differing, 0) << "the password box draws as a box holding \"***\"";
  d.fx->Click(60, 34);
  ASSERT_TRUE(d.Editing());
  EXPECT_EQ(SendMessageW(d.EditHwnd(), EM_GETPASSWORDCHAR, 0, 0), L'*');
  EXPECT_EQ(d.box->GetEditText(), L"ab1");
}

TEST(MyEdit, ReadOnlyNeverEditsAndAClickOnlyHovers) {
  EditDialog d(L"readonly=\"1\" title=\"只读\"");
  d.fx->Click(60, 34);
  EXPECT_EQ(d.box->GetEditWindow(), nullptr);
  EXPECT_EQ(d.box->GetControlState(), 1);
  EXPECT_EQ(d.box->GetSmallImageState(), 0);
  EXPECT_FALSE(d.box->IsDown());
  d.box->ShowNativeWindow(TRUE);
  EXPECT_EQ(d.box->GetEditWindow(), nullptr);
  EXPECT_EQ(d.box->GetEditText(), L"只读");
}

TEST(MyEdit, EnterGoesToTheEditWindowAndIsConsumedOnlyWithWantReturn) {
  struct Case {
    const wchar_t* attributes;
    bool open;
    UINT key;
    BOOL consumed;
  } cases[] = {
      {L"multiline=\"1\" autovscroll=\"1\"", true, VK_RETURN, TRUE},
      {L"multiline=\"1\" autovscroll=\"1\" wantreturn=\"0\"", true, VK_RETURN, FALSE},
      {L"multiline=\"1\" autovscroll=\"1\"", false, VK_RETURN, FALSE},
      {L"multiline=\"1\" autovscroll=\"1\"", true, 'A', FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Utf8(c.attributes) << (c.open ? " open" : " closed") << " key " << c.key);
    EditDialog d(c.attributes);
    if (c.open) {
      d.fx->Click(60, 34);
      ASSERT_TRUE(d.Editing());
      d.Type(L"ab");
    }
    CControlBase* control = d.box;
    EXPECT_EQ(control->OnKeyDown(c.key, 1, 0), c.consumed);
    if (c.consumed) {
      EXPECT_EQ(d.box->GetEditText(), L"ab\r\n") << "Enter reached the window";
    }
  }
  // Through the dialog: the focused box gets the key.
  EditDialog d(L"multiline=\"1\" autovscroll=\"1\"");
  d.fx->Click(60, 34);
  d.Type(L"x");
  SendMessageW(d.fx->dlg->m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(d.box->GetEditText(), L"x\r\n");
}

TEST(MyEdit, ANewRectangleEndsTheEditingAndKeepsTheText) {
  EditDialog d(L"");
  d.fx->Click(60, 34);
  ASSERT_TRUE(d.Editing());
  d.Type(L"typed");
  d.box->SetControlRect(d.box->GetRect());
  EXPECT_TRUE(d.Editing()) << "the same rectangle changes nothing";
  d.box->SetControlRect(CRect(20, 60, 260, 88));
  EXPECT_EQ(d.box->GetEditWindow(), nullptr);
  EXPECT_EQ(d.box->GetTitle(), L"typed");
  EXPECT_EQ(d.box->GetTextArea(), CRect(26, 64, 257, 84));
  // The next editing opens at the new place with the text.
  d.fx->Click(60, 74);
  ASSERT_TRUE(d.Editing());
  EXPECT_EQ(d.box->GetEditText(), L"typed");
}

TEST(MyEdit, EditWindowCoversTheTextAreaWithTheBoxFont) {
  struct Case {
    const wchar_t* attributes;
    int top;  // in the dialog's client area
    int fontHeight;
  } cases[] = {
      // text area (26,24)-(201,44) with a 16-pixel small image; one line: 24 + (28 - 24) / 2.
      {L"font-size=\"12\"", 26, 18},
      {L"font-size=\"16\"", 25, 22},  // above 12: one pixel higher, 18 x 16 / 12 - 2
      {L"font-size=\"9\"", 26, 13},
      {L"font-size=\"12\" multiline=\"1\"", 26, 18},  // from the text area's top + 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.attributes));
    CString attributes;
    attributes.Format(L"%s small-image=\"$\\small4.bmp\"", c.attributes);
    EditDialog d(attributes.GetString());
    d.fx->Click(60, 34);
    ASSERT_TRUE(d.Editing());
    RECT rc;
    GetWindowRect(d.EditHwnd(), &rc);
    MapWindowPoints(nullptr, d.fx->dlg->m_hWnd, (POINT*)&rc, 2);
    EXPECT_EQ(CRect(rc), CRect(26, c.top, 201, 44));
    LOGFONTW font = {};
    GetObjectW((HFONT)SendMessageW(d.EditHwnd(), WM_GETFONT, 0, 0), sizeof(font), &font);
    EXPECT_EQ(font.lfHeight, c.fontHeight);
    EXPECT_EQ(font.lfCharSet, GB2312_CHARSET);
    EXPECT_EQ(GetDlgCtrlID(d.EditHwnd()), (int)d.box->GetID());
  }
}

TEST(MyEdit, BackgroundColourPaintsTheBoxAndTheEditWindow) {
  EditDialog d(L"crback=\"FFF0C0\" title=\"\"", L"<Myedit name=\"plain\" pos=\"20,120,220,148\"/>");
  ASSERT_TRUE(d.box->IsBackgroundSet());
  d.fx->Render();
  EXPECT_TRUE(Near(d.fx->Pixel(23, 23), 0xFFF0C0)) << "filled inside a 2-pixel margin";
  EXPECT_TRUE(Near(d.fx->Pixel(21, 21), 0xFFFFFF));
  d.fx->Click(60, 34);
  ASSERT_TRUE(d.Editing());
  auto* colour = dynamic_cast<MyCBkColorEdit*>(d.box->GetEditWindow());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->GetBkColor(), RGB(0xFF, 0xF0, 0xC0));
  // The host reflects the colour message to the window, which answers with its brush.
  HDC dc = GetDC(d.EditHwnd());
  auto brush = (HBRUSH)SendMessageW(d.fx->dlg->m_hWnd, WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)d.EditHwnd());
  ReleaseDC(d.EditHwnd(), dc);
  LOGBRUSH lb = {};
  ASSERT_TRUE(brush && GetObjectW(brush, sizeof(lb), &lb));
  EXPECT_EQ(lb.lbColor, RGB(0xFF, 0xF0, 0xC0));
  // Painted: the window's own pixels right of the caret.
  RedrawWindow(d.EditHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC windowDc = GetDC(d.EditHwnd());
  COLORREF seen = GetPixel(windowDc, 150, 8);
  ReleaseDC(d.EditHwnd(), windowDc);
  EXPECT_EQ(seen, RGB(0xFF, 0xF0, 0xC0));
  // A box without "crback" edits in a plain window.
  d.fx->Click(60, 134);
  auto* plain = d.fx->Find<CDuiMyEdit>(L"plain");
  ASSERT_NE(plain->GetEditWindow(), nullptr);
  EXPECT_EQ(dynamic_cast<MyCBkColorEdit*>(plain->GetEditWindow()), nullptr);
}
