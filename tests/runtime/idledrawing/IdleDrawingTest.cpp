// What drawing holds only while painting is given back once a window has sat idle: the
// dialog's back buffer and the controls' cached drawings, the web view's page bitmap. Paints
// that keep coming keep them; the paint after the release draws what was there before.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "TestSkin.h"
#include "runtime/wke/Runtime.h"
#include "runtime/wke/WebView.h"
#include "tests/runtime/wke/WkeTestSupport.h"

using namespace testskin;

namespace {

unsigned Rgb(HDC dc, int x, int y) {
  COLORREF c = GetPixel(dc, x, y);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Draws like the tree-list: into its memory bitmap when the cached drawing is not valid, then
// copies that bitmap; counts how often it had to draw anew.
class CachingControl : public CControlBase {
 public:
  CachingControl(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
  const wchar_t* GetClassTag() const override { return L"caching"; }
  void Draw(HDC hDC, CRect) override {
    const int w = m_rc.Width(), h = m_rc.Height();
    if (!IsDrawnValid() || !GetMemoryDC()) {
      PrepareMemoryBitmap(hDC, w, h, FALSE);
      HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
      RECT all = {0, 0, w, h};
      FillRect(GetMemoryDC(), &all, blue);
      DeleteObject(blue);
      ++builds;
      SetDrawnValid(TRUE);
    }
    BitBlt(hDC, m_rc.left, m_rc.top, w, h, GetMemoryDC(), 0, 0, SRCCOPY);
  }
  int builds = 0;
};

// Other test programs' windows on the same display can make this one paint again at any
// time: the window's paints are timed, and an idle second is counted from the last of them.
WNDPROC g_dialogProc = nullptr;
DWORD g_lastPaint = 0;
LRESULT CALLBACK TimedPaints(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallWindowProcW(g_dialogProc, hwnd, msg, wParam, lParam);
  if (msg == WM_PAINT) g_lastPaint = GetTickCount();
  return result;
}

class IdleDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<ToolkitFixture>("<root/>");
    dlg = DuiSystem::CreateDuiDialog(
        L"<?xml version=\"1.0\"?><dlg width=\"200\" height=\"120\" crbk=\"FFFFFF\"><body>"
        L"<rect name=\"red\" pos=\"10,10,50,50\" crbk=\"FF0000\"/>"
        L"</body></dlg>",
        nullptr, L"", FALSE, 0, TRUE);
    ASSERT_NE(dlg, nullptr);
    caching = new CachingControl(nullptr, dlg);
    caching->SetPos(L"60,10,100,50", FALSE);
    dlg->AddControl(caching);
    ASSERT_TRUE(dlg->Create(dlg->GetIDTemplate(), nullptr));
    g_dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dlg->GetSafeHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TimedPaints)));
    ::SetWindowPos(dlg->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::RedrawWindow(dlg->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  void TearDown() override {
    if (dlg) DuiSystem::RemoveDuiDialog(dlg);
    fx.reset();
  }
  // Waits until the back buffer is given back; then at least an idle second lay between the
  // last paint and now.
  void WaitForRelease(const char* when) {
    ASSERT_TRUE(testskin::PumpUntil([&] { return dlg->GetBackBufferDC() == nullptr; }, 30000))
        << when << ": the back buffer is still held " << GetTickCount() - g_lastPaint << " ms after the last paint";
    EXPECT_GE(GetTickCount() - g_lastPaint, CDlgBase::kDrawingMemoryIdleMs - 50) << when << ": given back while in use";
  }
  // The window as it shows: red square, blue square, white elsewhere.
  void ExpectDrawnRight(const char* when) {
    HDC dc = ::GetDC(dlg->GetSafeHwnd());
    EXPECT_EQ(Rgb(dc, 30, 30), 0xFF0000u) << when;
    EXPECT_EQ(Rgb(dc, 80, 30), 0x0000FFu) << when;
    EXPECT_EQ(Rgb(dc, 150, 90), 0xFFFFFFu) << when;
    ::ReleaseDC(dlg->GetSafeHwnd(), dc);
  }
  std::unique_ptr<ToolkitFixture> fx;
  CDlgBase* dlg = nullptr;
  CachingControl* caching = nullptr;
};

TEST_F(IdleDrawing, TheBackBufferAndCachedDrawingsGoAfterAnIdleSecondAndThePaintAfterDrawsRight) {
  ASSERT_NE(dlg->GetBackBufferDC(), nullptr) << "the first paint made no back buffer";
  ASSERT_NE(caching->GetMemoryDC(), nullptr);
  ExpectDrawnRight("first paint");
  WaitForRelease("after the first paint");
  const int buildsBefore = caching->builds;
  EXPECT_EQ(caching->GetMemoryDC(), nullptr) << "the control's cached drawing is still held";
  EXPECT_FALSE(caching->IsDrawnValid());
  ExpectDrawnRight("after the release, on the screen");

  dlg->InvalidateArea(nullptr, TRUE);
  ASSERT_NE(dlg->GetBackBufferDC(), nullptr) << "the paint after the release made no back buffer";
  EXPECT_GT(caching->builds, buildsBefore) << "the control did not draw anew into a new bitmap";
  EXPECT_EQ(Rgb(dlg->GetBackBufferDC(), 30, 30), 0xFF0000u);
  EXPECT_EQ(Rgb(dlg->GetBackBufferDC(), 80, 30), 0x0000FFu);
  ExpectDrawnRight("paint after the release");
  WaitForRelease("after the paint after the release");
}

TEST_F(IdleDrawing, PaintsThatKeepComingKeepTheBufferAndAnAskedForRenderingStays) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 2 * CDlgBase::kDrawingMemoryIdleMs + 500) {
    dlg->InvalidateArea(nullptr, TRUE);
    testskin::PumpUntil([] { return false; }, 200);
    ASSERT_NE(dlg->GetBackBufferDC(), nullptr)
        << "given back while paints came every 200 ms, after " << GetTickCount() - start << " ms";
  }
  EXPECT_EQ(caching->builds, 1) << "the cached drawing was made anew while in use";
  // A rendering asked for (by a check of its pixels) stays until the next paint.
  HDC rendered = dlg->RenderToBackBuffer();
  testskin::PumpUntil([] { return false; }, 2 * CDlgBase::kDrawingMemoryIdleMs + 500);
  EXPECT_EQ(dlg->GetBackBufferDC(), rendered);
  EXPECT_EQ(Rgb(rendered, 30, 30), 0xFF0000u);
}

std::wstring TestFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

TEST(IdleWebView, ThePageBitmapGoesAfterAnIdleSecondAndThePaintAfterDrawsThePageAgain) {
  wke::Runtime::Init();
  {
    wke::WebView view;
    view.Resize(200, 100);
    view.LoadFile(TestFolder() + L"idle-pages\\idle.html");
    ASSERT_TRUE(testskin::PumpUntil([&] { return view.IsLoadComplete(); })) << "the page did not load";
    Canvas first(200, 100), second(200, 100);
    first.Clear();
    second.Clear();
    view.Paint(first.Dc(), 0, 0);
    ASSERT_TRUE(view.HoldsCache());
    ASSERT_EQ(first.Rgb(50, 30), 0x1E88E5u) << "the page's box is not where the test expects it";
    // Paints that keep coming keep the bitmap.
    const DWORD start = GetTickCount();
    DWORD painted = start;
    while (GetTickCount() - start < 2 * wke::WebView::kCacheIdleMs + 500) {
      view.Paint(first.Dc(), 0, 0);
      painted = GetTickCount();
      testskin::PumpUntil([] { return false; }, 200);
      ASSERT_TRUE(view.HoldsCache()) << "given back while paints came every 200 ms";
    }
    ASSERT_TRUE(testskin::PumpUntil([&] { return !view.HoldsCache(); }, 5000))
        << "the page bitmap is still held 5 s after";
    EXPECT_GE(GetTickCount() - painted, wke::WebView::kCacheIdleMs - 50);
    view.Paint(second.Dc(), 0, 0);
    EXPECT_TRUE(view.HoldsCache());
    int differ = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) differ += first.Rgb(x, y) != second.Rgb(x, y);
    EXPECT_EQ(differ, 0) << "pixels of the page drawn anew that differ";
  }
  // A view gone before its timer fires leaves nothing behind.
  {
    auto view = std::make_unique<wke::WebView>();
    view->Resize(50, 50);
    Canvas canvas(50, 50);
    view->Paint(canvas.Dc(), 0, 0);
    view.reset();
    testskin::PumpUntil([] { return false; }, 2 * wke::WebView::kCacheIdleMs);
  }
  wke::Runtime::Shutdown();
}

}  // namespace
