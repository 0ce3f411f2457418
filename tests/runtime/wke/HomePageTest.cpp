// The reference home page against stand-ins of the program's three script functions: badges
// from CheckSoftStat, DownLoadSoft and ChangeSoftState from its buttons, and nothing of the
// kind when the page comes from another origin.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "platform/wke.h"
#include "tests/runtime/wke/WkeTestSupport.h"

namespace {

const std::wstring kBase = L"http://127.0.0.1:" WKE_TEST_PORT_TEXT L"/";

std::map<int, int> g_states;
struct Download {
  int id;
  std::wstring name, url, url2, md5, file;
};
std::vector<Download> g_downloads;
std::vector<int> g_changes;

jsValue __cdecl CheckSoftStat(jsExecState es) {
  int id = jsToInt(es, jsArg(es, 0));
  // The results are dropped: these conversions only exercise the arguments the page passes, and
  // the answer depends on the id alone.
  for (int i = 1; i < 5; ++i) jsToStringW(es, jsArg(es, i));
  jsToBoolean(es, jsArg(es, 5));
  // An id missing from the map reports 0, the same as 1001 at the start, and count() keeps the
  // lookup from inserting it.
  return jsInt(g_states.count(id) ? g_states[id] : 0);
}

jsValue __cdecl DownLoadSoft(jsExecState es) {
  Download d;
  d.id = jsToInt(es, jsArg(es, 0));
  d.name = jsToStringW(es, jsArg(es, 1));
  d.url = jsToStringW(es, jsArg(es, 2));
  d.url2 = jsToStringW(es, jsArg(es, 3));
  d.md5 = jsToStringW(es, jsArg(es, 4));
  d.file = jsToStringW(es, jsArg(es, 5));
  g_downloads.push_back(d);
  // Moving the state to 3 here lets the badge change without a real download: 1001 goes from 0 to
  // 3.
  g_states[d.id] = 3;
  return jsUndefined();
}

jsValue __cdecl ChangeSoftState(jsExecState es) {
  // Only the id is recorded and g_states stays as it was, so these clicks change no state.
  g_changes.push_back(jsToInt(es, jsArg(es, 0)));
  return jsUndefined();
}

class HomePage : public ::testing::Test {
 protected:
  void SetUp() override {
    g_states = {{1001, 0}, {1002, 1}, {1003, 2}, {1004, 3}, {1005, 5}, {1006, 6}};
    g_downloads.clear();
    g_changes.clear();
    wkeSetTrustedOrigin(L"http://127.0.0.1:" WKE_TEST_PORT_TEXT);
    jsBindFunction("CheckSoftStat", CheckSoftStat, 6);
    jsBindFunction("DownLoadSoft", DownLoadSoft, 9);
    jsBindFunction("ChangeSoftState", ChangeSoftState, 7);
    view = wkeCreateWebView();
    wkeResize(view, 900, 560);
  }
  void TearDown() override { wkeDestroyWebView(view); }

  // The text of an element, read through the page's title.
  std::wstring Text(const std::wstring& id) {
    // The id is pasted in unescaped, so it must hold no quote. Each call overwrites the page's own
    // title.
    std::wstring script = L"document.title = document.getElementById('" + id + L"').textContent";
    if (!wkeRunScript(view, script.c_str())) return L"(script failed)";
    return wkeGetTitle(view);
  }
  void ClickButton(int id) {
    std::wstring script = L"document.getElementById('act-" + std::to_wstring(id) + L"').click()";
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(wkeRunScript(view, script.c_str()));
  }

  wkeWebView view = nullptr;
};

TEST_F(HomePage, ShowsEachStateAndActsThroughTheBridge) {
  wkeLoadURL(view, (kBase + L"home/index.html").c_str());
  ASSERT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(view); }));
  struct Case {
    int id;
    const wchar_t* badge;
    const wchar_t* button;
  } cases[] = {{1001, L"未安装", L"下载"},    {1002, L"已安装", L"打开"}, {1003, L"可升级", L"升级"},
               {1004, L"下载中", L"下载中…"}, {1005, L"已下载", L"安装"}, {1006, L"下载失败", L"下载失败"}};
  // The rows follow the states set in SetUp: 1003 has state 2, so its badge offers an upgrade.
  for (auto& c : cases) {
    EXPECT_EQ(Text(L"badge-" + std::to_wstring(c.id)), c.badge) << c.id;
    EXPECT_EQ(Text(L"act-" + std::to_wstring(c.id)), c.button) << c.id;
  }
  ClickButton(1001);
  ASSERT_EQ(g_downloads.size(), 1u);
  EXPECT_EQ(g_downloads[0].id, 1001);
  EXPECT_EQ(g_downloads[0].url, kBase + L"packages/VandrelNotepad-2.1.0.exe");
  EXPECT_EQ(g_downloads[0].file, L"VandrelNotepad-2.1.0.exe");
  EXPECT_EQ(Text(L"badge-1001"), L"下载中") << "the badge follows at once";
  ClickButton(1002);
  ClickButton(1005);
  EXPECT_EQ(g_changes, (std::vector<int>{1002, 1005}));
  // These two have states 3 and 6; their clicks must leave both counts unchanged.
  ClickButton(1004);
  ClickButton(1006);
  EXPECT_EQ(g_downloads.size(), 1u) << "busy and failed packages have no action";
  EXPECT_EQ(g_changes.size(), 2u);
  g_states[1001] = 5;  // the download finished: the page's periodic refresh shows it
  EXPECT_TRUE(PumpUntil([&] { return Text(L"badge-1001") == L"已下载"; }, 5000));
}

TEST_F(HomePage, AForeignOriginPageHasNoBridgeAndStartsNothing) {
  wkeLoadURL(view, (L"http://localhost:" WKE_TEST_PORT_TEXT L"/home/index.html"));
  ASSERT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(view); }));
  EXPECT_EQ(Text(L"badge-1001"), L"请在软件管家中安装");
  ClickButton(1001);
  ClickButton(1002);
  EXPECT_TRUE(g_downloads.empty());
  EXPECT_TRUE(g_changes.empty());
}

}  // namespace
