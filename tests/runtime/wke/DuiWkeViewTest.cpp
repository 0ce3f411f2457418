// The web view control without a dialog: the tag lookup, a load asked for before the view
// exists, drawing at the control's place in the back buffer and mouse positions relative to it.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>

#include "runtime/wkeview/DuiWkeView.h"

namespace {

bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 20000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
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

  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 300;
  bi.bmiHeader.biHeight = -200;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  unsigned* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  std::fill(bits, bits + 300 * 200, 0x00123456u);
  view.Draw(dc, CRect(0, 0, 300, 200));
  GdiFlush();
  auto at = [&](int x, int y) { return bits[y * 300 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(10, 10), 0x123456u) << "nothing outside the control";
  EXPECT_EQ(at(100, 50), 0x00FF00u);   // the page's first 50 px, from y 30
  EXPECT_EQ(at(100, 100), 0xFFFFFFu);  // the page's background below
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);

  view.OnLButtonDown(0, CPoint(100, 120));  // below the pad: no click on it
  view.OnLButtonUp(0, CPoint(100, 120));
  EXPECT_STREQ(view.GetWebView()->GetTitle(), L"control");
  view.OnLButtonDown(0, CPoint(100, 60));
  view.OnLButtonUp(0, CPoint(100, 60));
  EXPECT_STREQ(view.GetWebView()->GetTitle(), L"clicked");
}

}  // namespace
