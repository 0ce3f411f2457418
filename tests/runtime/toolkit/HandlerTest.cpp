// The handler contract: delivery to the bound handler, the nearest ancestor's or every handler;
// "action" controls and the OK/Cancel buttons reaching no handler; queued events on the task
// thread; timers reaching every handler; the close message ending a modal run; handlers of a
// removed dialog left alone.
#include <gtest/gtest.h>

#include "TestSkin.h"
// After windows.h, which it needs.
#include <shellapi.h>

using namespace testskin;

namespace {

const wchar_t* kMainDialog =
    L"<?xml version=\"1.0\"?>"
    L"<dlg name=\"dlg_t\" width=\"300\" height=\"200\">"
    L"<base><button name=\"button.close\" pos=\"270,0,300,30\" action=\"win:close\"/></base>"
    L"<body>"
    L"<div name=\"page\" pos=\"0,30,-0,-0\"><div name=\"inner\"><button name=\"deep\" pos=\"10,10,60,30\"/></div></div>"
    L"<button name=\"top\" pos=\"100,100,150,130\" duimsg=\"mouseldown\"/>"
    L"<button name=\"button.ok\" pos=\"200,150,250,180\"/>"
    L"<button name=\"act\" pos=\"0,0,10,10\" action=\"win:min\"/>"
    L"<button name=\"queued\" taskmsg=\"1\" pos=\"0,0,10,10\"/>"
    L"</body></dlg>";

const wchar_t* kOtherDialog =
    L"<?xml version=\"1.0\"?><dlg name=\"dlg_o\" width=\"100\" height=\"100\">"
    L"<body><button name=\"lonely\" pos=\"0,0,50,50\"/></body></dlg>";

class HandlerTest : public ::testing::Test {
 protected:
  ToolkitFixture* fx = nullptr;
  CDlgBase* dlg = nullptr;
  RecordingHandler* root = nullptr;
  RecordingHandler* page = nullptr;
  RecordingHandler* unbound = nullptr;
  void SetUp() override {
    fx = new ToolkitFixture("<root/>");
    dlg = DuiSystem::CreateDuiDialog(kMainDialog, nullptr, L"", TRUE, 0, TRUE);
    ASSERT_NE(dlg, nullptr);
    root = new RecordingHandler;
    page = new RecordingHandler;
    unbound = new RecordingHandler;
    EXPECT_EQ(DuiSystem::RegisterHandler(dlg, root, L"", FALSE), 1);
    EXPECT_EQ(DuiSystem::RegisterHandler(dlg, page, L"page", FALSE), 1);
    EXPECT_EQ(DuiSystem::RegisterHandler(dlg, unbound, L"no.such.control", FALSE), 0);
    EXPECT_EQ(DuiSystem::RegisterHandler(dlg, root, L"", FALSE), 1);  // listed once
  }
  void TearDown() override { delete fx; }  // deletes the handlers and the dialogs
  size_t Total(RecordingHandler* h) { return h->messages.size(); }
};

}  // namespace

TEST_F(HandlerTest, EventsReachTheNearestBoundHandlerElseEveryHandler) {
  EXPECT_EQ(DuiSystem::GetDuiHandlerCount(), 3);
  EXPECT_EQ(DuiSystem::GetDuiHandler(0), root);
  EXPECT_EQ(page->FindControl(L"deep"), dlg->FindControl(L"deep"));
  EXPECT_EQ(page->FindControl(L"page"), dlg->FindControl(L"page"));
  EXPECT_EQ(page->FindControl(L"top"), nullptr);  // outside the page
  EXPECT_EQ(root->FindControl(L"button.close"), dlg->FindControl(L"button.close"));

  dlg->FindControl(L"deep")->NotifyParent(MSG_BUTTON_UP, 3, 4);
  ASSERT_EQ(page->Count(L"deep", MSG_BUTTON_UP), 1u);
  EXPECT_EQ(page->messages[0].wParam, 3u);
  EXPECT_EQ(page->messages[0].lParam, 4);
  EXPECT_EQ(page->messages[0].uID, dlg->FindControl(L"deep")->GetID());
  EXPECT_EQ(Total(root), 0u);
  EXPECT_EQ(Total(unbound), 0u);

  dlg->FindControl(L"top")->NotifyParent(MSG_BUTTON_DOWN);
  EXPECT_EQ(root->Count(L"top", MSG_BUTTON_DOWN), 1u);
  EXPECT_EQ(Total(page), 1u);
  EXPECT_EQ(Total(unbound), 0u);

  // No handler on the way up: every live handler, in registration order.
  CDlgBase* other = DuiSystem::CreateDuiDialog(kOtherDialog, nullptr, L"", TRUE, 0, TRUE);
  ASSERT_NE(other, nullptr);
  other->FindControl(L"lonely")->NotifyParent(MSG_BUTTON_UP);
  EXPECT_EQ(root->Count(L"lonely", MSG_BUTTON_UP), 1u);
  EXPECT_EQ(page->Count(L"lonely", MSG_BUTTON_UP), 1u);
  EXPECT_EQ(unbound->Count(L"lonely", MSG_BUTTON_UP), 1u);

  // "action" controls and the OK/Cancel/Yes/No buttons: no handler.
  size_t before = Total(root) + Total(page) + Total(unbound);
  for (const wchar_t* name : {L"act", L"button.ok", L"button.close"})
    for (UINT msg : {MSG_BUTTON_DOWN, MSG_BUTTON_UP}) dlg->FindControl(name)->NotifyParent(msg);
  CControlBase* byId = DuiSystem::CreateControlByTag(L"button", nullptr, nullptr);
  byId->SetID(ID_BUTTON_CANCEL);
  dlg->AddControl(byId);
  byId->NotifyParent(MSG_BUTTON_UP);
  EXPECT_EQ(Total(root) + Total(page) + Total(unbound), before);
  DuiSystem::RemoveDuiDialog(other);
}

TEST_F(HandlerTest, QueuedEventsReachEveryHandlerOnTheTaskThread) {
  dlg->FindControl(L"queued")->NotifyParent(MSG_BUTTON_UP, 1, 2);
  DuiSystem::QueueActionTask(ID_TRAY_ICON, MSG_BUTTON_DOWN, 0, 0, L"tray.icon", L"", nullptr);
  ASSERT_TRUE(DuiSystem::WaitTaskQueueEmpty(10000));
  for (RecordingHandler* h : {root, page, unbound}) {
    ASSERT_EQ(h->Count(L"queued", MSG_BUTTON_UP), 1u);
    ASSERT_EQ(h->Count(L"tray.icon", MSG_BUTTON_DOWN), 1u);
    for (auto& m : h->messages) EXPECT_NE(m.thread, GetCurrentThreadId());
  }
}

TEST_F(HandlerTest, TimersTickEveryHandlerUntilRemoved) {
  DuiSystem::RemoveDuiDialog(dlg);
  dlg = nullptr;
  EXPECT_EQ(DuiSystem::AddTimer(20, L"", TRUE), 0u);  // no dialog listed yet
  CDlgBase* owner = DuiSystem::CreateDuiDialog(kOtherDialog, nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(owner, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(owner, h, L"", FALSE);
  // Started before the window exists: runs once the window does.
  UINT id = DuiSystem::AddTimer(20, L"poll", TRUE);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(owner->Create(owner->GetIDTemplate(), nullptr));
  EXPECT_EQ(h->inits, 1);  // OnInit of the root handler when the window is made
  UINT second = DuiSystem::AddTimer(30, L"", TRUE);
  EXPECT_NE(second, id);
  ASSERT_TRUE(PumpUntil([&] { return h->TickCount(id) >= 2 && h->TickCount(second) >= 2; }));
  // Handlers bound to the removed dialog get nothing, so the ticks are counted on a handler
  // that is still live: the unbound one.
  ASSERT_TRUE(PumpUntil([&] { return unbound->TickCount(id) >= 2; }));
  bool named = false;
  for (auto& t : h->ticks) named |= t.first == id && t.second == L"poll";
  EXPECT_TRUE(named);
  DuiSystem::RemoveTimer(id);
  size_t after = unbound->TickCount(id);
  PumpUntil([] { return false; }, 150);
  EXPECT_EQ(unbound->TickCount(id), after);
  EXPECT_GT(unbound->TickCount(second), 2u);
  DuiSystem::RemoveTimer(second);
}

TEST_F(HandlerTest, RemovedDialogsHandlersAreLeftAlone) {
  CDlgBase* other = DuiSystem::CreateDuiDialog(kOtherDialog, nullptr, L"", TRUE, 0, TRUE);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(other, h, L"", FALSE);
  EXPECT_NE(h->FindControl(L"lonely"), nullptr);
  DuiSystem::RemoveDuiDialog(other);
  EXPECT_EQ(DuiSystem::GetDuiHandlerCount(), 4);  // still registered, index unchanged
  EXPECT_EQ(DuiSystem::GetDuiHandler(3), h);
  EXPECT_FALSE(h->IsBindingAlive());
  EXPECT_EQ(h->FindControl(L"lonely"), nullptr);
  EXPECT_EQ(h->GetDuiObject(), nullptr);
  DuiSystem::CallAllHandlers(ID_INSTANCE_MESSAGE, L"", 0, 0, 0);
  EXPECT_EQ(Total(h), 0u);
  EXPECT_EQ(Total(root), 1u);
}

TEST_F(HandlerTest, CloseMessageEndsTheModalRunWithItsResult) {
  struct Case {
    WPARAM sent;
    INT_PTR expected;
  } cases[] = {{1, IDOK}, {2, IDCANCEL}, {7, 7}};
  for (const auto& c : cases) {
    CDlgBase* modal = DuiSystem::CreateDuiDialog(kMainDialog, dlg, L"modal", TRUE, 0, TRUE);
    ASSERT_NE(modal, nullptr);
    auto* h = new RecordingHandler;
    WPARAM sent = c.sent;
    h->onInit = [modal, sent](RecordingHandler&) { modal->PostMessage(WM_DUI_CLOSE_DIALOG, sent, 0); };
    DuiSystem::RegisterHandler(modal, h, L"", FALSE);
    EXPECT_EQ(modal->DoModal(), c.expected);
    EXPECT_EQ(h->inits, 1);
    DuiSystem::RemoveDuiDialog(modal);
  }
}

TEST_F(HandlerTest, OkButtonAndMouseReportsThroughTheWindow) {
  CDlgBase* modal = DuiSystem::CreateDuiDialog(kMainDialog, nullptr, L"modal", TRUE, 0, TRUE);
  ASSERT_NE(modal, nullptr);
  auto* h = new RecordingHandler;
  // The window's own mouse messages: a press and release on "top" (with "mouseldown"), then a
  // click on "button.ok", which ends the dialog with IDOK and reaches no handler.
  h->onInit = [modal](RecordingHandler&) {
    auto click = [modal](int x, int y) {
      modal->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
      modal->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
      modal->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    click(120, 110);
    click(220, 160);
  };
  DuiSystem::RegisterHandler(modal, h, L"", FALSE);
  EXPECT_EQ(modal->DoModal(), IDOK);
  std::vector<UINT> fromTop;
  for (auto& m : h->messages) {
    EXPECT_NE(m.name, L"button.ok");
    if (m.name == L"top") fromTop.push_back(m.msg);
  }
  EXPECT_EQ(fromTop, (std::vector<UINT>{MSG_MOUSE_LDOWN, MSG_BUTTON_DOWN, MSG_BUTTON_UP}));
  DuiSystem::RemoveDuiDialog(modal);
  EXPECT_EQ(DuiSystem::ShowDuiDialog(L"no_such_dialog", nullptr, L"", TRUE), 0);
}

TEST_F(HandlerTest, TabStopsKeysHoverAndLeave) {
  CDlgBase* keys = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg width=\"200\" height=\"100\" show=\"0\"><body>"
      L"<button name=\"one\" pos=\"0,0,50,50\" tabstop=\"1\"/>"
      L"<button name=\"skipped\" pos=\"50,0,100,50\"/>"
      L"<button name=\"two\" pos=\"100,0,150,50\" tabstop=\"1\" duimsg=\"mousemove,keydown\"/>"
      L"</body></dlg>",
      nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(keys, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(keys, h, L"", FALSE);
  ASSERT_TRUE(keys->Create(keys->GetIDTemplate(), nullptr));
  keys->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(keys->GetFocusControl(), keys->FindControl(L"one"));
  keys->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(keys->GetFocusControl(), keys->FindControl(L"two"));
  keys->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(keys->GetFocusControl(), keys->FindControl(L"one"));  // wraps round
  keys->SendMessage(WM_KEYDOWN, VK_TAB, 0);
  keys->SendMessage(WM_KEYDOWN, VK_SPACE, 0);  // a focused button clicks on Space
  EXPECT_EQ(h->Count(L"two", MSG_KEY_DOWN), 1u);
  EXPECT_EQ(h->Count(L"two", MSG_BUTTON_UP), 1u);

  keys->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(120, 20));
  keys->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(125, 25));
  EXPECT_EQ(keys->GetHoverControl(), keys->FindControl(L"two"));
  EXPECT_EQ(h->Count(L"two", MSG_MOUSE_MOVE), 2u);
  keys->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(h->Count(L"two", MSG_MOUSE_LEAVE), 1u);
  EXPECT_EQ(h->Count(L"one", MSG_MOUSE_MOVE), 0u);  // no "mousemove" on "one"
  EXPECT_EQ(keys->GetHoverControl(), keys->FindControl(L"one"));
  // A press where no control lies clears the focus.
  keys->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 90));
  keys->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(190, 90));
  EXPECT_EQ(keys->GetFocusControl(), nullptr);
  DuiSystem::RemoveDuiDialog(keys);
}

namespace {
// Ends the first listed dialog named dlg_child as soon as it exists (the modal loop of an
// action leaves the test no other way in).
bool g_childSeen = false;
void CALLBACK CloseChild(HWND, UINT, UINT_PTR id, DWORD) {
  CDlgBase* child = DuiSystem::GetDuiDialog(CString(L"dlg_child"));
  if (child && child->m_hWnd) {
    g_childSeen = child->FindControl(L"child.text") != nullptr && child->IsInModalLoop();
    KillTimer(nullptr, id);
    child->PostMessage(WM_DUI_CLOSE_DIALOG, IDCANCEL, 0);
  }
}
}  // namespace

TEST(Actions, OpenADialogThenCloseTheMainLoop) {
  TempFolder f;
  f.Write(L"child.xml",
          "<dlg name=\"dlg_child\" width=\"80\" height=\"40\"><body><text name=\"child.text\"/></body></dlg>");
  ToolkitFixture fx("<root><res type=\"xml\" name=\"dlg_child\" file=\"" + Utf8(f.Path(L"child.xml")) + "\"/></root>");
  CDlgBase* main = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg name=\"dlg_main\" width=\"200\" height=\"100\" show=\"0\"><body>"
      L"<button name=\"open\" pos=\"0,0,50,50\" action=\"dlg:dlg_child\"/>"
      L"<button name=\"quit\" pos=\"100,0,150,50\" action=\"win:close\"/>"
      L"<button name=\"bad\" pos=\"50,50,100,100\" action=\"link:file:///C:/windows/notepad.exe\"/>"
      L"</body></dlg>",
      nullptr, L"", TRUE, 0, TRUE);
  ASSERT_NE(main, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(main, h, L"", FALSE);
  ASSERT_TRUE(main->Create(main->GetIDTemplate(), nullptr));
  UINT_PTR timer = SetTimer(nullptr, 0, 50, &CloseChild);
  auto click = [&](int x, int y) {
    main->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    main->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  click(10, 10);   // opens dlg_child modally; the timer closes it
  click(60, 60);   // refused: not an http or https link
  click(110, 10);  // ends the main loop
  EXPECT_EQ(main->RunModalLoop(), IDCANCEL);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_childSeen);
  EXPECT_EQ(DuiSystem::GetDuiDialog(CString(L"dlg_child")), nullptr);  // removed after its run
  EXPECT_EQ(DuiSystem::GetDuiDialogCount(), 1);
  EXPECT_TRUE(h->messages.empty());  // action controls reach no handler
}

namespace {

// Whether the shell holds the dialog's tray icon: only an icon it holds can be modified.
bool TrayIconShown(HWND hwnd) {
  NOTIFYICONDATAW nid = {};
  nid.cbSize = NOTIFYICONDATAW_V2_SIZE;
  nid.hWnd = hwnd;
  nid.uID = ID_TRAY_ICON;
  nid.uFlags = NIF_TIP;
  lstrcpynW(nid.szTip, L"Vandrel", 128);
  return ::Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

}  // namespace

// A shown dialog adds its icon beside its own start (the shell takes tens of milliseconds) and
// holds it once painted; removed, painted or not, it leaves no icon behind, also when it goes
// while the icon is still being added.
TEST(TrayIcon, AShownDialogHoldsItsIconAndLeavesNoneOnceRemoved) {
  ToolkitFixture fx("<root/>");
  for (bool painted : {true, false}) {
    CDlgBase* dlg = DuiSystem::CreateDuiDialog(
        L"<?xml version=\"1.0\"?><dlg width=\"100\" height=\"60\" tray=\"1\" tray-tip=\"Vandrel\"><body/></dlg>",
        nullptr, L"", FALSE, 0, TRUE);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->Create(dlg->GetIDTemplate(), nullptr));
    HWND hwnd = dlg->GetSafeHwnd();
    ASSERT_TRUE(::IsWindowVisible(hwnd));
    if (painted) {
      ::UpdateWindow(hwnd);  // the first paint, sent at once
      EXPECT_TRUE(TrayIconShown(hwnd)) << "no tray icon once the dialog had painted";
    }
    DuiSystem::RemoveDuiDialog(dlg);
    EXPECT_FALSE(TrayIconShown(hwnd)) << (painted ? "painted" : "never painted") << ": the icon stayed";
  }
}

namespace {

BOOL CALLBACK CountDialogWindow(HWND hwnd, LPARAM counter) {
  wchar_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  if (wcscmp(cls, L"#32770") == 0) ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

// Dialog windows of this thread.
int DialogWindowsOfThisThread() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountDialogWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace

// The notification dialog is made hidden, and its window only once it is asked for; a new one
// replaces the old one with its window.
TEST(NotifyDialog, HiddenWithAWindowOnlyOnceAskedFor) {
  ToolkitFixture fx("<root/>");
  const wchar_t* kNotify = L"<?xml version=\"1.0\"?><dlg width=\"300\" height=\"120\"><body/></dlg>";
  const int before = DialogWindowsOfThisThread();
  DuiSystem::CreateNotifyDialog(kNotify);
  EXPECT_EQ(DialogWindowsOfThisThread(), before) << "a window before the dialog was asked for";
  CDlgBase* notify = DuiSystem::Instance()->GetNotifyDialog();
  ASSERT_NE(notify, nullptr);
  ASSERT_NE(notify->GetSafeHwnd(), nullptr) << "no window once asked for";
  EXPECT_FALSE(::IsWindowVisible(notify->GetSafeHwnd()));
  EXPECT_EQ(DuiSystem::Instance()->GetNotifyDialog(), notify);
  EXPECT_EQ(DialogWindowsOfThisThread(), before + 1);
  DuiSystem::CreateNotifyDialog(kNotify);
  EXPECT_EQ(DialogWindowsOfThisThread(), before) << "the replaced dialog's window stayed";
}

TEST(TrayIcon, PressAndDoubleClickAsTheSkinSays) {
  for (const char* dbl : {"1", "0"}) {
    ToolkitFixture fx(std::string("<root><res type=\"cfg\" name=\"trayDbClickMsg\" value=\"") + dbl + "\"/></root>");
    CDlgBase* main = DuiSystem::CreateDuiDialog(
        L"<?xml version=\"1.0\"?><dlg width=\"100\" height=\"60\" show=\"0\" tray=\"1\" "
        L"tray-tip=\"Vandrel\"><body/></dlg>",
        nullptr, L"", FALSE, 0, TRUE);
    ASSERT_NE(main, nullptr);
    auto* h = new RecordingHandler;
    DuiSystem::RegisterHandler(main, h, L"", FALSE);
    ASSERT_TRUE(main->Create(main->GetIDTemplate(), nullptr));
    // The shell's callback for the icon: left press, then a double click.
    main->SendMessage(WM_DUI_TRAY_ICON, ID_TRAY_ICON, WM_LBUTTONDOWN);
    main->SendMessage(WM_DUI_TRAY_ICON, ID_TRAY_ICON, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(DuiSystem::WaitTaskQueueEmpty(10000));
    EXPECT_EQ(h->Count(L"tray.icon", MSG_BUTTON_UP), 1u) << dbl;
    bool reported = dbl[0] == '1';
    EXPECT_EQ(h->Count(L"tray.icon", MSG_BUTTON_DOWN), reported ? 1u : 0u) << dbl;
    for (auto& m : h->messages) {
      EXPECT_EQ(m.uID, (UINT)ID_TRAY_ICON);
      EXPECT_NE(m.thread, GetCurrentThreadId());  // the task thread
    }
    EXPECT_EQ(main->IsWindowVisible() != FALSE, !reported);  // otherwise the window comes to the front
    DuiSystem::RemoveDuiDialog(main);
  }
}
