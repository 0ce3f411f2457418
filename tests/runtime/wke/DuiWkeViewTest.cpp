// The web view control without a dialog: the tag lookup, a load asked for before the view
// exists, drawing at the control's place in the back buffer and mouse positions relative to it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/wke.h"
#include "runtime/wkeview/DuiWkeView.h"
#include "tests/runtime/wke/WkeTestSupport.h"

namespace {

// A native function for the trust check below. That check comes first: the control used to
// read the setting once, when the first view of the process was made.
int g_calls = 0;
jsValue __cdecl CountCall(jsExecState) {
  ++g_calls;
  return jsInt(1);
}

// The user's "SiteUrl" set for one test, and put back as it was.
class SiteUrlSetting {
 public:
  explicit SiteUrlSetting(const std::wstring& url) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZoVandrel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    wchar_t old[2048] = {};
    DWORD size = sizeof(old) - sizeof(wchar_t), type = 0;
    m_had = RegQueryValueExW(m_key, L"SiteUrl", nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
    m_old.assign(old, size / sizeof(wchar_t));
    m_oldType = type;
    RegSetValueExW(m_key, L"SiteUrl", 0, REG_SZ, reinterpret_cast<const BYTE*>(url.c_str()),
                   static_cast<DWORD>((url.size() + 1) * sizeof(wchar_t)));
  }
  ~SiteUrlSetting() {
    if (m_had)
      RegSetValueExW(m_key, L"SiteUrl", 0, m_oldType, reinterpret_cast<const BYTE*>(m_old.c_str()),
                     static_cast<DWORD>(m_old.size() * sizeof(wchar_t)));
    else
      RegDeleteValueW(m_key, L"SiteUrl");
    RegCloseKey(m_key);
  }

 private:
  HKEY m_key = nullptr;
  bool m_had = false;
  std::wstring m_old;
  DWORD m_oldType = REG_SZ;
};

TEST(DuiWkeView, TheTrustedOriginIsTheProgramsNotASettingTheControlReadsOnItsOwn) {
  // The program has handed the library its site; the setting it read that from may say
  // something else by the time the control starts (or be read with other limits): the control
  // must not put its own reading in the program's place.
  const std::wstring site = L"http://127.0.0.1:" WKE_TEST_PORT_TEXT;
  SiteUrlSetting setting(L"http://localhost:" WKE_TEST_PORT_TEXT);
  wkeSetTrustedOrigin(site.c_str());
  jsBindFunction("NativeCount", CountCall, 0);
  CDuiWkeView view(nullptr, nullptr);
  view.Navigate((site + L"/native.html").c_str());
  view.SetControlRect(CRect(0, 0, 200, 100));
  ASSERT_NE(view.GetWebView(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return view.GetWebView()->IsLoadComplete(); }));
  EXPECT_STREQ(view.GetWebView()->GetTitle(), L"function") << "the program's site lost its trust";
  EXPECT_EQ(g_calls, 1);
}

TEST(DuiWkeView, CreateByTagAnswersOnlyItsExactTag) {
  EXPECT_STREQ(CDuiWkeView::ClassTag(), L"wkeview");
  CControlBase* c = CDuiWkeView::CreateByTag(L"wkeview", nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsClassTag(L"wkeview"));
  delete c;
  EXPECT_EQ(CDuiWkeView::CreateByTag(L"wkeView", nullptr, nullptr), nullptr);
  EXPECT_EQ(CDuiWkeView::CreateByTag(L"div", nullptr, nullptr), nullptr);
}

TEST(DuiWkeView, LoadBeforePlacingWaitsForTheViewThenDrawsAndClicksInPlace) {
  CDuiWkeView view(nullptr, nullptr);
  EXPECT_EQ(view.GetWebView(), nullptr);
  view.LoadFile(L"wke-pages\\control.html");
  view.SetControlRect(CRect(20, 30, 220, 130));
  ASSERT_NE(view.GetWebView(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return view.GetWebView()->IsLoadComplete(); }));

  Canvas canvas(300, 200);
  canvas.Clear();
  view.Draw(canvas.Dc(), CRect(0, 0, 300, 200));
  GdiFlush();
  EXPECT_EQ(canvas.Rgb(10, 10), Canvas::kClear) << "nothing outside the control";
  EXPECT_EQ(canvas.Rgb(100, 50), 0x00FF00u);   // the page's first 50 px, from y 30
  EXPECT_EQ(canvas.Rgb(100, 100), 0xFFFFFFu);  // the page's background below

  view.OnLButtonDown(0, CPoint(100, 120));  // below the pad: no click on it
  view.OnLButtonUp(0, CPoint(100, 120));
  EXPECT_STREQ(view.GetWebView()->GetTitle(), L"control");
  view.OnLButtonDown(0, CPoint(100, 60));
  view.OnLButtonUp(0, CPoint(100, 60));
  EXPECT_STREQ(view.GetWebView()->GetTitle(), L"clicked");
}

}  // namespace
