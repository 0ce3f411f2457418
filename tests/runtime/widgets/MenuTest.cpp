// Popup menus from XML: the menu runs until a row is clicked, and the row's click reaches the
// handler of the control that opened it after the menu has gone.
#include <gtest/gtest.h>

#include "WidgetFixture.h"

using namespace testskin;
using namespace widgets;

namespace {

const char kMenu[] =
    "<menu width=\"120\" item-height=\"40\">"
    "<menuitem name=\"item_setting\" title=\"设置\"/>"
    "<menuitem separator=\"1\"/>"
    "<menuitem name=\"item_suggest\" title=\"意见反馈\"/>"
    "<menuitem name=\"item_hide\" title=\"隐藏\" action=\"win:hide\" height=\"20\"/>"
    "</menu>";

// What a timer saw of the open menu, and the click it made.
struct MenuDriver {
  static MenuDriver* current;
  CString clickName;  // the row to click; empty: press Escape
  // Before the click the menu hears that it lost the activation to this window (null: to a
  // window of another program).
  bool deactivate = false;
  HWND deactivateTo = nullptr;
  bool sawMenu = false;
  CSize size;
  bool menuVisibleAtHandler = false;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    CDuiMenu* menu = CDuiMenu::GetOpenMenu();
    if (!menu || !menu->m_hWnd || !IsWindowVisible(menu->m_hWnd)) return;
    KillTimer(nullptr, id);
    MenuDriver* d = current;
    d->sawMenu = true;
    d->size = menu->GetMenuSize();
    if (d->deactivate) SendMessageW(menu->m_hWnd, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(d->deactivateTo));
    if (d->clickName.IsEmpty()) {
      PostMessageW(menu->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
      return;
    }
    CControlBase* row = menu->FindControl(d->clickName);
    if (!row) {
      PostMessageW(menu->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
      return;
    }
    CPoint c = row->GetRect().CenterPoint();
    SendMessageW(menu->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
    SendMessageW(menu->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    SendMessageW(menu->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
  }
};
MenuDriver* MenuDriver::current = nullptr;

class MenuHandler : public RecordingHandler {
 public:
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM w, LPARAM l) override {
    menuOpenAtMessage = CDuiMenu::GetOpenMenu() != nullptr;
    return RecordingHandler::OnDuiMessage(uID, name, msg, w, l);
  }
  bool menuOpenAtMessage = true;
};

// Opens the menu with the driver's timer running; the timer is gone afterwards whether or not it
// saw the menu.
BOOL RunMenu(MenuDriver& driver, CPoint pt, CDlgBase* owner, CControlBase* opener) {
  MenuDriver::current = &driver;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, &MenuDriver::Tick);
  BOOL shown = CDuiMenu::ShowMenuByName(L"menu_main", pt, owner, opener);
  KillTimer(nullptr, timer);
  return shown;
}

}  // namespace

TEST(Menu, AClickedRowReachesTheOpenersHandlerAfterTheMenuClosed) {
  TempFolder files;
  files.Write(L"menu_main.xml", kMenu);
  std::string res =
      "<root><res type=\"xml\" name=\"menu_main\" file=\"" + Utf8(files.Path(L"menu_main.xml")) + "\"/></root>";
  DialogFixture fx(
      L"<div name=\"band\" pos=\"0,0,-0,60\"><button name=\"menu.btn\" pos=\"10,10,60,40\"/></div>"
      L"<div name=\"page\" pos=\"0,60,-0,-0\"/>",
      400, 300, res);
  auto* mainHandler = new MenuHandler;
  auto* pageHandler = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, mainHandler, L"", FALSE);
  DuiSystem::RegisterHandler(fx.dlg, pageHandler, L"page", FALSE);
  CControlBase* opener = fx.dlg->FindControl(L"menu.btn");
  ASSERT_NE(opener, nullptr);

  MenuDriver driver;
  driver.clickName = L"item_suggest";
  POINT pt = {10, 40};
  ClientToScreen(fx.dlg->m_hWnd, &pt);
  ASSERT_TRUE(RunMenu(driver, CPoint(pt), fx.dlg, opener));
  EXPECT_TRUE(driver.sawMenu) << "the menu was not seen open (closed before the click)";
  EXPECT_EQ(driver.size.cx, 120);
  // Rows of the root's "item-height" unless they say otherwise, a 7-pixel separator, 2-pixel
  // padding above and below.
  EXPECT_EQ(driver.size.cy, 40 + 7 + 40 + 20 + 4);
  EXPECT_EQ(CDuiMenu::GetOpenMenu(), nullptr);
  ASSERT_EQ(mainHandler->Count(L"item_suggest", MSG_BUTTON_UP), 1u);
  EXPECT_FALSE(mainHandler->menuOpenAtMessage);
  EXPECT_EQ(mainHandler->Count(L"item_setting", MSG_BUTTON_UP), 0u);
  EXPECT_EQ(pageHandler->messages.size(), 0u);

  // Escape closes the menu without a report.
  driver = MenuDriver();
  ASSERT_TRUE(RunMenu(driver, CPoint(pt), fx.dlg, opener));
  EXPECT_TRUE(driver.sawMenu);
  EXPECT_EQ(mainHandler->messages.size(), 1u);

  // The owner taking the activation back (late, as the window system does after a dialog of the
  // owner closed) leaves the menu open, and its row still reaches the handler.
  driver = MenuDriver();
  driver.clickName = L"item_setting";
  driver.deactivate = true;
  driver.deactivateTo = fx.dlg->m_hWnd;
  ASSERT_TRUE(RunMenu(driver, CPoint(pt), fx.dlg, opener));
  EXPECT_TRUE(driver.sawMenu);
  EXPECT_EQ(mainHandler->Count(L"item_setting", MSG_BUTTON_UP), 1u)
      << "the menu closed when its owner took the activation";

  // Another program's window taking the activation closes the menu without a report.
  driver = MenuDriver();
  driver.clickName = L"item_suggest";
  driver.deactivate = true;
  ASSERT_TRUE(RunMenu(driver, CPoint(pt), fx.dlg, opener));
  EXPECT_TRUE(driver.sawMenu);
  EXPECT_EQ(mainHandler->messages.size(), 2u) << "the menu stayed open when another program took the activation";

  // A row with an action: the owner performs it, and no handler hears of the row.
  driver = MenuDriver();
  driver.clickName = L"item_hide";
  ASSERT_TRUE(RunMenu(driver, CPoint(pt), fx.dlg, opener));
  EXPECT_TRUE(driver.sawMenu);
  EXPECT_FALSE(IsWindowVisible(fx.dlg->m_hWnd));
  EXPECT_EQ(mainHandler->messages.size(), 2u);
  EXPECT_EQ(pageHandler->messages.size(), 0u);

  // A menu the skin does not have.
  EXPECT_FALSE(CDuiMenu::ShowMenuByName(L"menu_none", CPoint(pt), fx.dlg, opener));
  MenuDriver::current = nullptr;
}
