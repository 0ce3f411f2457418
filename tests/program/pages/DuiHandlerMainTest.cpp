// The main window handler's dispatch table, driven directly: which row takes a message, and
// that the rows come in their order (the skin window before mouse-over, page buttons only on
// the mouse-down report, hand-overs by id whatever the name).
#include <gtest/gtest.h>

#include <cwchar>

#include "pages/DuiHandlerMain.h"
#include "pages/SiteSettings.h"

namespace {

DUI_INTERPROCESS_MSG HandOver(const wchar_t* text) {
  DUI_INTERPROCESS_MSG record{};
  wcsncpy(record.wInfo, text, 10239);
  record.uControlID = ID_INSTANCE_MESSAGE;
  return record;
}

struct Case {
  const char* what;
  UINT uID;
  const wchar_t* name;
  UINT msg;
  LRESULT expected;
};

}  // namespace

TEST(DuiHandlerMainDispatch, RowsAnswerInTheirOrder) {
  const Case cases[] = {
      {"mouse-over of any control is answered", 20001, L"button.any", MSG_MOUSE_MOVE, 1},
      {"mouse-over of the skin window goes to the skin row first", ID_SKIN_WND, L"skin.wnd", MSG_MOUSE_MOVE, 0},
      {"page button 11 on mouse-down", 20002, L"11", MSG_MOUSE_LDOWN, 1},
      {"page button 20 on mouse-down", 20003, L"20", MSG_MOUSE_LDOWN, 1},
      {"page button 15 on click is not taken", 20004, L"15", MSG_BUTTON_UP, 0},
      {"a name beside the page buttons", 20005, L"21", MSG_MOUSE_LDOWN, 0},
      {"catalogue page button on mouse-down is the page's", 20006, L"10", MSG_MOUSE_LDOWN, 0},
      {"back button outside the home page reloads", 20007, L"button.back", MSG_BUTTON_UP, 1},
      {"back button press is not a click", 20008, L"button.back", MSG_BUTTON_DOWN, 0},
      {"settings item without a skin opens nothing", 20009, L"item_setting", MSG_BUTTON_UP, 0},
      {"page strip without the dialog", 20010, L"tabctrl.main", MSG_BUTTON_DOWN, 0},
      {"unknown control", 20011, L"nothing.here", MSG_BUTTON_UP, 0},
  };
  CDuiHandlerMain handler;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(handler.OnDuiMessage(c.uID, c.name, c.msg, 0, 0), c.expected);
  }
}

TEST(DuiHandlerMainDispatch, HandOverIsTakenByIdWhateverItsText) {
  CDuiHandlerMain handler;
  DUI_INTERPROCESS_MSG empty = HandOver(L"");
  DUI_INTERPROCESS_MSG path = HandOver(L"C:\\Vandrel\\Vandrel.exe");
  // No main dialog is listed: the empty hand-over finds no window to raise and still answers 1.
  EXPECT_EQ(handler.OnDuiMessage(ID_INSTANCE_MESSAGE, L"", 0, 11160, reinterpret_cast<LPARAM>(&empty)), 1);
  EXPECT_EQ(handler.OnDuiMessage(ID_INSTANCE_MESSAGE, L"", 0, 11160, reinterpret_cast<LPARAM>(&path)), 1);
  // The id decides, not the name or the code: a mouse-over with id 100 is a hand-over too.
  EXPECT_EQ(handler.OnDuiMessage(ID_INSTANCE_MESSAGE, L"skin.wnd", MSG_MOUSE_MOVE, 0, reinterpret_cast<LPARAM>(&path)),
            1);
}

TEST(DuiHandlerMainDispatch, TimerTicksOfOtherTimersChangeNothing) {
  CDuiHandlerMain handler;
  // Without a dialog no poll timer was started (id 0): no tick matches, not even id 0.
  handler.OnTimer(0, L"");
  handler.OnTimer(1000, L"");
  EXPECT_EQ(handler.GetPollTimerId(), 0u);
}

TEST(SiteSettings, LoopbackDefaultsAndUserValues) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZoVandrel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  auto set = [&](const wchar_t* name, const wchar_t* value) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  };
  RegDeleteValueW(key, L"SiteUrl");
  RegDeleteValueW(key, L"HomeUrl");
  EXPECT_STREQ(GetSiteBaseUrl(), L"http://127.0.0.1:8790");
  EXPECT_STREQ(GetHomePageUrl(), L"http://127.0.0.1:8790/home/index.html");

  set(L"SiteUrl", L"http://127.0.0.1:18829//");
  set(L"HomeUrl", L"http://127.0.0.1:18829/start.html");
  EXPECT_STREQ(GetSiteBaseUrl(), L"http://127.0.0.1:18829") << "the base URL has no trailing slash";
  EXPECT_STREQ(GetHomePageUrl(), L"http://127.0.0.1:18829/start.html");

  // A value of another type counts as missing.
  DWORD number = 5;
  RegSetValueExW(key, L"SiteUrl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  EXPECT_STREQ(GetSiteBaseUrl(), L"http://127.0.0.1:8790");
  RegDeleteValueW(key, L"SiteUrl");
  RegDeleteValueW(key, L"HomeUrl");
  RegCloseKey(key);
}
