// The web view library as the program uses it: pages from the test server drawn into a bitmap
// and checked by pixel, links, history, the loaded test, bound native functions and who may
// see them, and pages whose scripts throw or never end.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/wke.h"
#include "runtime/wke/Gdip.h"
#include "tests/runtime/wke/WkeTestSupport.h"

namespace {

const std::wstring kBase = L"http://127.0.0.1:" WKE_TEST_PORT_TEXT L"/";
const std::wstring kForeignBase = L"http://localhost:" WKE_TEST_PORT_TEXT L"/";

std::vector<std::wstring> g_log;
void __cdecl CollectLog(int, const wchar_t* line, void*) { g_log.push_back(line); }

bool LogHas(const std::wstring& part) {
  for (auto& l : g_log)
    if (l.find(part) != std::wstring::npos) return true;
  return false;
}

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  return s.substr(0, s.find_last_of(L"\\/") + 1);
}

class WkeView : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    wkeSetLogCallback(CollectLog, nullptr);
    wkeSetTrustedOrigin(L"http://127.0.0.1:" WKE_TEST_PORT_TEXT);
    view = wkeCreateWebView();
    wkeResize(view, kW, kH);
  }
  void TearDown() override {
    wkeDestroyWebView(view);
    if (HasFailure())
      for (auto& l : g_log) fwprintf(stderr, L"log: %ls\n", l.c_str());
  }

  bool LoadAndWait(const std::wstring& url) {
    wkeLoadURL(view, url.c_str());
    return PumpUntil([&] { return wkeIsLoadComplete(view); });
  }
  std::wstring Title() { return wkeGetTitle(view); }
  void Click(int x, int y) {
    wkeFireMouseEvent(view, WM_MOUSEMOVE, x, y, 0);
    wkeFireMouseEvent(view, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    wkeFireMouseEvent(view, WM_LBUTTONUP, x, y, 0);
  }

  static constexpr int kW = 400, kH = 300;
  wkeWebView view = nullptr;
  // Draws the view into the canvas.
  void Draw() {
    canvas.Clear();
    wkePaint(view, canvas.Dc(), 0, 0);
    GdiFlush();
  }
  Canvas canvas{kW, kH};
};

TEST_F(WkeView, DrawsBlocksFlexBordersAndImagesAtTheirPlaces) {
  ASSERT_TRUE(LoadAndWait(kBase + L"draw.html"));
  Draw();
  EXPECT_EQ(canvas.Rgb(5, 5), 0xFF8000u) << "the external sheet comes later and wins";
  EXPECT_EQ(canvas.Rgb(30, 60), 0x0000FFu);   // first flex cell: x 10..60, y 50..80
  EXPECT_EQ(canvas.Rgb(65, 60), 0xEEEEEEu);   // the 10px gap
  EXPECT_EQ(canvas.Rgb(90, 60), 0x00FF00u);   // second cell, matched by ".row .mid"
  EXPECT_EQ(canvas.Rgb(150, 60), 0x0000FFu);  // third cell: x 130..180
  EXPECT_EQ(canvas.Rgb(190, 60), 0xEEEEEEu);  // after the last cell
  // #boxed: 100 + 2 * 4 wide, centred by auto margins in 400: x 146..254, y 100..128.
  EXPECT_EQ(canvas.Rgb(147, 114), 0x000000u);
  EXPECT_EQ(canvas.Rgb(252, 114), 0x000000u);
  EXPECT_EQ(canvas.Rgb(200, 114), 0xFFFF00u);
  EXPECT_EQ(canvas.Rgb(144, 114), 0xFFFFFFu);
  EXPECT_EQ(canvas.Count(0xFF00FFu), 30 * 20) << "the image at its intrinsic size; the hidden block not drawn";
}

TEST_F(WkeView, TranslucentImagesBlendWithWhatLiesUnder) {
  ASSERT_TRUE(LoadAndWait(kBase + L"alpha.html"));
  Draw();
  // Red at alpha 0x80 over blue: about half of each.
  int blended = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      unsigned rgb = canvas.Rgb(x, y);
      int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
      if (abs(r - 128) <= 2 && g <= 2 && abs(b - 127) <= 2) ++blended;
    }
  EXPECT_EQ(blended, 20 * 10) << "at (5,5): " << std::hex << canvas.Rgb(5, 5);
  EXPECT_EQ(canvas.Rgb(50, 20), 0x0000FFu) << "beside the image";
}

TEST_F(WkeView, PaintsIntoAGraphicsAtAnOffsetAndRepaintsOnlyAfterChanges) {
  ASSERT_TRUE(LoadAndWait(kBase + L"link1.html"));
  canvas.Clear();
  {
    Gdiplus::Graphics g(canvas.Dc());
    wkePaintGraphics(view, &g, 10, 20);
  }
  GdiFlush();
  EXPECT_EQ(canvas.Rgb(5, 5), Canvas::kClear);
  EXPECT_EQ(canvas.Rgb(15, 25), 0x0000FFu) << "the link block, moved by the offset";
  EXPECT_EQ(canvas.Rgb(135, 25), 0xFFFFFFu);
  // A change made by script shows in the next paint.
  ASSERT_TRUE(wkeRunScript(view, L"document.getElementById('go').style.backgroundColor = '#ff0000'"));
  Draw();
  EXPECT_EQ(canvas.Rgb(5, 5), 0xFF0000u);
}

TEST_F(WkeView, BackgroundImagesRepeatAndTakeTheirPosition) {
  ASSERT_TRUE(LoadAndWait(kBase + L"background.html"));
  Draw();
  EXPECT_EQ(canvas.Count(0xFF0000u), 60 * 20) << "tiled over the whole box";
  EXPECT_EQ(canvas.Count(0x00FF00u), 10 * 10) << "drawn once";
  EXPECT_EQ(canvas.Rgb(55, 45), 0x00FF00u) << "at the right bottom corner: x 50..60, y 40..50";
  EXPECT_EQ(canvas.Rgb(5, 35), 0xFFFFFFu);
  EXPECT_EQ(canvas.Count(0x0000FFu), 60 * 10) << "one row, 5 px down";
  EXPECT_EQ(canvas.Rgb(30, 67), 0x0000FFu);
  EXPECT_EQ(canvas.Rgb(30, 62), 0xFFFFFFu) << "above the row: the page's white";
  // An inline badge: its padding (6 px left of the text, inside a 1 px border) is painted.
  int row = -1;
  for (int y = 80; y < kH && row < 0; ++y)
    if (canvas.Rgb(3, y) == 0xFF00FFu) row = y;
  ASSERT_GT(row, 80) << "the badge's padding is drawn";
  EXPECT_EQ(canvas.Rgb(0, row + 2), 0x000000u) << "its left border";
  EXPECT_EQ(canvas.Rgb(6, row + 2), 0xFF00FFu);
  EXPECT_EQ(canvas.Rgb(3, row - 2), 0xFFFFFFu);
}

TEST_F(WkeView, LinkClickNavigatesAndGoBackReturns) {
  ASSERT_TRUE(LoadAndWait(kBase + L"link1.html"));
  EXPECT_FALSE(wkeCanGoBack(view));
  wkeFireMouseEvent(view, WM_MOUSEMOVE, 20, 20, 0);
  EXPECT_EQ(wkeGetCursorType(view), WKE_CURSOR_HAND);
  Click(20, 20);
  ASSERT_TRUE(PumpUntil([&] { return Title() == L"two" && wkeIsLoadComplete(view); }));
  EXPECT_EQ(std::wstring(wkeGetURL(view)), kBase + L"link2.html?from=one");
  Draw();
  EXPECT_EQ(canvas.Rgb(200, 250), 0x00FF00u);
  ASSERT_TRUE(wkeCanGoBack(view));
  EXPECT_TRUE(wkeGoBack(view));
  ASSERT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(view); }));
  EXPECT_EQ(Title(), L"one");
  EXPECT_EQ(std::wstring(wkeGetURL(view)), kBase + L"link1.html");
  EXPECT_FALSE(wkeGoBack(view)) << "nothing before the first page";
}

TEST_F(WkeView, LoadedOnlyAfterImagesHaveArrived) {
  // The page's image is held by the server until released by its id.
  std::wstring id = L"img" + std::to_wstring(GetTickCount());
  wkeLoadURL(view, (kBase + L"hold.html?id=" + id).c_str());
  ASSERT_TRUE(PumpUntil([&] { return Title() == L"scripts ran"; }));
  PumpFor(300);
  EXPECT_FALSE(wkeIsLoadComplete(view)) << "the image is still on its way";
  Draw();
  EXPECT_EQ(canvas.Count(0x00FFFFu), 0);
  wkeWebView releaser = wkeCreateWebView();
  wkeLoadURL(releaser, (kBase + L"release?id=" + id).c_str());
  EXPECT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(view); }));
  wkeDestroyWebView(releaser);
  Draw();
  EXPECT_EQ(canvas.Count(0x00FFFFu), 40 * 40);
}

struct ProbeCall {
  int calls = 0;
  int i = 0;
  std::wstring s;
  bool b = false;
  int truncated = 0;
  int argc = 0;
  int missingInt = -1;
  std::wstring missingText;
};
ProbeCall g_probe;

jsValue __cdecl NativeProbe(jsExecState es) {
  ++g_probe.calls;
  g_probe.argc = jsArgCount(es);
  if (g_probe.calls == 1) {
    g_probe.i = jsToInt(es, jsArg(es, 0));
    g_probe.s = jsToStringW(es, jsArg(es, 1));
    g_probe.b = jsToBoolean(es, jsArg(es, 2));
    g_probe.truncated = jsToInt(es, jsArg(es, 3));
    return jsInt(g_probe.i + 1);
  }
  g_probe.missingInt = jsToInt(es, jsArg(es, 0));
  g_probe.missingText = jsToStringW(es, jsArg(es, 1));
  return jsInt(-5);
}

jsValue __cdecl NativeQuiet(jsExecState) { return jsUndefined(); }

wkeWebView g_navigateView = nullptr;
std::wstring g_navigateTo;

jsValue __cdecl NativeSlow(jsExecState) {
  Sleep(1300);  // longer than a script's budget: time in native code does not count
  return jsInt(1);
}

jsValue __cdecl NativeDestroy(jsExecState) {
  wkeDestroyWebView(g_navigateView);  // the program destroying the view from a callback
  return jsUndefined();
}

jsValue __cdecl NativeNavigate(jsExecState) {
  wkeLoadURL(g_navigateView, g_navigateTo.c_str());  // the program navigating from a callback
  return jsUndefined();
}

class WkeBridge : public WkeView {
 protected:
  void SetUp() override {
    WkeView::SetUp();
    g_probe = ProbeCall();
    jsBindFunction("NativeProbe", NativeProbe, 4);
    jsBindFunction("NativeQuiet", NativeQuiet, 0);
    jsBindFunction("NativeSlow", NativeSlow, 0);
    jsBindFunction("NativeNavigate", NativeNavigate, 0);
    jsBindFunction("NativeDestroy", NativeDestroy, 0);
  }
};

TEST_F(WkeBridge, NativeCallsMayTakeLongAndMayNavigateTheirOwnView) {
  g_navigateView = view;
  g_navigateTo = kBase + L"link2.html";
  wkeLoadURL(view, (kBase + L"reentry.html").c_str());
  ASSERT_TRUE(PumpUntil([&] { return Title() == L"two" && wkeIsLoadComplete(view); }));
  EXPECT_TRUE(LogHas(L"reentry script finished with 1")) << "the script ran to its end first";
  EXPECT_FALSE(LogHas(L"timeout"));
  EXPECT_TRUE(wkeCanGoBack(view));
}

TEST_F(WkeBridge, AViewDestroyedFromItsOwnScriptGoesAfterTheScript) {
  wkeWebView other = wkeCreateWebView();
  g_navigateView = other;
  wkeLoadURL(other, (kBase + L"link1.html").c_str());
  ASSERT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(other); }));
  EXPECT_TRUE(wkeRunScript(other, L"NativeDestroy(); document.title = 'ran on'; console.log('after destroy')"));
  EXPECT_TRUE(LogHas(L"after destroy"));
  EXPECT_FALSE(wkeIsLoadComplete(other)) << "the handle is dead at once";
  PumpFor(100);
}

TEST_F(WkeBridge, TrustedPageCallsBoundFunctionWithEachArgumentKind) {
  ASSERT_TRUE(LoadAndWait(kBase + L"bridge.html"));
  EXPECT_EQ(Title(), L"function|4|43|undefined|-5");
  EXPECT_EQ(g_probe.calls, 2);
  EXPECT_EQ(g_probe.i, 42);
  EXPECT_EQ(g_probe.s, L"中文 text");
  EXPECT_TRUE(g_probe.b);
  EXPECT_EQ(g_probe.truncated, 3);
  EXPECT_EQ(g_probe.argc, 4) << "extra arguments are dropped";
  EXPECT_EQ(g_probe.missingInt, 0);
  EXPECT_EQ(g_probe.missingText, L"undefined");
}

TEST_F(WkeBridge, OnlyTrustedOriginsAndTheProgramsOwnPagesSeeBoundFunctions) {
  // A final address longer than 2048 characters (yet short enough for the system to follow):
  // it must be read whole, not left as the requested (trusted) address.
  std::wstring longForeign = kForeignBase + L"bridge.html?pad=";
  longForeign += std::wstring(2065 - longForeign.size(), L'x');
  std::wstring exeSlashes = ExeFolder();
  for (auto& c : exeSlashes)
    if (c == L'\\') c = L'/';
  struct Case {
    std::wstring url;
    bool file;
    bool sees;
  } cases[] = {
      {kBase + L"bridge.html", false, true},
      {kForeignBase + L"bridge.html", false, false},  // same server, other host name: other origin
      {kBase + L"redirect?to=" + kForeignBase + L"bridge.html", false, false},  // ends on a foreign origin
      {kBase + L"redirect?to=" + longForeign, false, false},
      // User info is no part of the origin for some parsers and all of it for others: refused.
      {L"http://visitor@127.0.0.1:" WKE_TEST_PORT_TEXT L"/bridge.html", false, false},
      {ExeFolder() + L"webpage\\bridge.html", true, true},
      {ExeFolder() + L"wke-pages\\bridge.html", true, false},        // the application folder, not its pages
      {ExeFolder() + L"..\\wke-outside\\bridge.html", true, false},  // outside the application folder
      {ExeFolder() + L"webpage\\..\\wke-pages\\bridge.html", true, false},
      // Shares and hosts: read as paths relative to the current folder they would land in it.
      {L"file:////webpage/bridge.html", false, false},
      {L"file://webpage/bridge.html", false, false},
      {L"file:///" + exeSlashes + L"webpage/bridge.html", false, true},
  };
  for (auto& c : cases) {
    g_probe = ProbeCall();
    if (c.file)
      wkeLoadFile(view, c.url.c_str());
    else
      wkeLoadURL(view, c.url.c_str());
    ASSERT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(view); })) << c.url.substr(0, 200).c_str();
    // A page that sees no native functions titles itself "undefined..."; one refused shows the
    // error page.
    EXPECT_EQ(Title().substr(0, 8) == L"function", c.sees) << c.url.substr(0, 200).c_str() << ": " << Title().c_str();
    EXPECT_EQ(g_probe.calls, c.sees ? 2 : 0) << c.url.substr(0, 200).c_str();
  }
}

TEST_F(WkeView, ThrowingAndEndlessScriptsAreStoppedAndThePageStillShows) {
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(LoadAndWait(kBase + L"errors.html"));
  EXPECT_EQ(Title(), L"after") << "later scripts still run";
  EXPECT_TRUE(LogHas(L"boom from page"));
  EXPECT_TRUE(LogHas(L"image failed to load: HTTP 404"));
  EXPECT_TRUE(LogHas(L"image cannot be decoded"));
  EXPECT_TRUE(LogHas(L"script failed to load"));
  EXPECT_TRUE(LogHas(L"style sheet failed to load"));
  // The endless timer callback is stopped too; the loop keeps answering meanwhile.
  PumpFor(200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  int timeouts = 0;
  for (auto& l : g_log) timeouts += l.find(L"timeout") != std::wstring::npos;
  EXPECT_EQ(timeouts, 2) << "the endless loop and the endless timer";
  Draw();
  EXPECT_EQ(canvas.Rgb(100, 25), 0x00FF00u) << "the valid rule of a broken style sheet applies";
}

TEST_F(WkeView, ClickHandlersHoverAndPreventDefault) {
  ASSERT_TRUE(LoadAndWait(kBase + L"click.html"));
  Draw();
  EXPECT_EQ(canvas.Rgb(50, 20), 0x888888u);
  wkeFireMouseEvent(view, WM_MOUSEMOVE, 50, 20, 0);
  PumpFor(50);
  Draw();
  EXPECT_EQ(canvas.Rgb(50, 20), 0xFF0000u) << ":hover";
  Click(50, 20);
  Draw();
  EXPECT_EQ(canvas.Rgb(50, 20), 0x0000FFu);
  EXPECT_EQ(Title(), L"clicked click");
  Click(50, 55);
  PumpFor(300);
  EXPECT_EQ(Title(), L"clicked click link") << "the listener ran and kept the link from navigating";
  EXPECT_FALSE(wkeCanGoBack(view));
}

TEST_F(WkeView, ScriptsSeeTheDomSubset) {
  ASSERT_TRUE(LoadAndWait(kBase + L"dom.html"));
  ASSERT_TRUE(PumpUntil([&] { return Title() != L"dom"; }));
  EXPECT_EQ(Title(), L"pass");
  EXPECT_TRUE(LogHas(L"console: dom checks done"));
}

TEST_F(WkeView, WheelScrollsWithinTheContent) {
  ASSERT_TRUE(LoadAndWait(kBase + L"tall.html"));
  EXPECT_EQ(wkeGetContentHeight(view), 900);
  Draw();
  EXPECT_EQ(canvas.Rgb(100, 150), 0xFF0000u);
  EXPECT_TRUE(wkeFireMouseWheelEvent(view, 100, 100, -120 * 5, 0));  // 5 notches down: 240 px
  Draw();
  EXPECT_EQ(wkeGetScrollY(view), 240);
  EXPECT_EQ(canvas.Rgb(100, 100), 0x0000FFu);
  for (int i = 0; i < 40; ++i) wkeFireMouseWheelEvent(view, 100, 100, -120, 0);
  EXPECT_EQ(wkeGetScrollY(view), 900 - kH) << "stops at the end";
  EXPECT_FALSE(wkeFireMouseWheelEvent(view, 100, 100, -120, 0));
}

TEST_F(WkeView, NetworkPagesCannotOpenLocalFiles) {
  ASSERT_TRUE(LoadAndWait(kBase + L"link1.html"));
  std::wstring local = L"location.href = 'file:///" + ExeFolder() + L"webpage/bridge.html'";
  for (auto& c : local)
    if (c == L'\\') c = L'/';
  EXPECT_TRUE(wkeRunScript(view, local.c_str()));
  PumpFor(300);
  EXPECT_EQ(Title(), L"one");
  EXPECT_TRUE(LogHas(L"refused"));
  g_log.clear();
  ASSERT_TRUE(LoadAndWait(kBase + L"local.html")) << "refused resources count as failed, not as pending";
  EXPECT_TRUE(LogHas(L"local resource refused for a network page: file:///C:/windows/win.ini"));
  EXPECT_TRUE(LogHas(L"local resource refused for a network page: file:///C:/windows/notepad.exe"));
}

TEST_F(WkeView, QuickNavigationDestructionAndShutdownWithLoadsInFlight) {
  std::wstring id = L"gone" + std::to_wstring(GetTickCount());
  for (int i = 0; i < 20; ++i) {
    wkeLoadURL(view, (kBase + (i % 2 ? L"draw.html" : L"hold.html?id=" + id)).c_str());
    PumpFor(5);
  }
  ASSERT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(view); }));
  EXPECT_EQ(Title(), L"draw") << "the last navigation wins";
  // A view destroyed while its image is held, then the library shut down with another view
  // alive and a load in flight: the late answers find nobody and harm nothing.
  wkeWebView doomed = wkeCreateWebView();
  wkeLoadURL(doomed, (kBase + L"hold.html?id=" + id).c_str());
  PumpUntil([&] { return std::wstring(wkeGetTitle(doomed)) == L"scripts ran"; });
  wkeDestroyWebView(doomed);
  wkeDestroyWebView(doomed);  // a second destroy of the same handle is ignored
  wkeLoadURL(view, (kBase + L"hold.html?id=" + id + L"x").c_str());
  PumpFor(100);
  wkeShutdown();
  EXPECT_FALSE(wkeIsLoadComplete(view)) << "a view of a shut-down library answers nothing";
  view = wkeCreateWebView();  // the library starts again
  wkeResize(view, kW, kH);
  wkeWebView releaser = wkeCreateWebView();
  wkeLoadURL(releaser, (kBase + L"release?id=" + id).c_str());
  wkeLoadURL(view, (kBase + L"link1.html").c_str());
  EXPECT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(view) && wkeIsLoadComplete(releaser); }));
  EXPECT_EQ(Title(), L"one");
  wkeWebView releaser2 = wkeCreateWebView();
  wkeLoadURL(releaser2, (kBase + L"release?id=" + id + L"x").c_str());
  EXPECT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(releaser2); }));
}

TEST_F(WkeView, MissingPageShowsAnErrorAndCountsAsLoaded) {
  ASSERT_TRUE(LoadAndWait(kBase + L"no-such-page.html"));
  EXPECT_EQ(Title(), L"无法显示此页");
  EXPECT_TRUE(LogHas(L"HTTP 404"));
}

}  // namespace
