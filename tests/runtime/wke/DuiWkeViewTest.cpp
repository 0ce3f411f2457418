// The web view control without a dialog: the tag lookup, a load asked for before the view
// exists, drawing at the control's place in the back buffer and mouse positions relative to it.
#include <gtest/gtest.h>
#include <windows.h>

#include "runtime/wkeview/DuiWkeView.h"
#include "tests/runtime/wke/WkeTestSupport.h"

namespace {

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
