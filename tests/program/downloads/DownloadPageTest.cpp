// The download list page over the skin's own "tab.download", with downloads the tests put into
// g_SoftDownloadList and an engine (this folder's xldl.dll) whose task states the tests set:
// the three tabs and their rows, the moves between them one per tick, the titles, the progress
// of the current grid, clearing, web-started rows and the missing download folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <thread>

#include "SkinPage.h"
#include "TestSkin.h"
#include "controls/ControlClassRegistration.h"
#include "controls/GridRowFields.h"
#include "download/DownManager.h"
#include "pages/DuiHandlerDuiDownload.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/ControlBaseFont.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"
#include "platform/toolkit/DuiVision.h"
#include "src/OtherFun.h"

namespace {

// Drives the download page's handler by hand, with task states set by the test instead of real
// transfers. Listed creates a task in the fake engine and puts a record with its handle into
// g_SoftDownloadList; OpenPage fills the grids from that list, and Tick calls OnTimer, which reads
// the states, writes progress and moves rows. Engine() loads the engine once per process and must
// run before the toolkit is made. The engine's tasks and the global list outlive a test, so SetUp
// resets both. These pointers stay null if the library or its exports are not found.
struct FakeEngine {
  XlTaskHandle(__cdecl* Add)(int state, float progress) = nullptr;
  void(__cdecl* Set)(XlTaskHandle task, int state, float progress) = nullptr;
  void(__cdecl* Reset)() = nullptr;
};

std::wstring ExeFolder() {
  wchar_t dir[MAX_PATH] = {};
  GetModuleDir(dir);
  return dir;
}

// The log of these tests, opened once, and the number of its lines that hold the text.
std::string LogPath() {
  char path[MAX_PATH] = {};
  // The path is narrow because InitLog takes char text; the log is opened, deleted and read
  // through this same form.
  WideToMultiByteBuf((ExeFolder() + L"\\log\\downloads_page.log").c_str(), path, MAX_PATH, CP_ACP);
  return path;
}

// Counts lines, not occurrences, and gives 0 if the log cannot be opened. The log is shared by the
// tests of a run, so compare a count before with a count after. The text must be UTF-8, as the
// bytes are compared unchanged.
int LogLinesWith(const std::string& utf8) {
  std::ifstream in(LogPath(), std::ios::binary);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line.find(utf8) != std::string::npos) ++n;
  return n;
}

FakeEngine& Engine() {
  static FakeEngine engine;
  static bool ready = false;
  if (!ready) {
    // Set before the work, so a failed set-up is not tried again; later calls return the same null
    // pointers.
    ready = true;
    // The old log has to go before InitLog opens it, or lines of an earlier run could be counted.
    DeleteFileA(LogPath().c_str());
    InitLog(LogPath().c_str(), "Vandrel", 0);
    InstallProgramControls();
    g_DownManager.Init();  // the fake engine beside the executable
    // This finds a library only if it is already loaded, so it has to follow the manager's Init.
    HMODULE module = GetModuleHandleW(L"xldl.dll");
    if (module) {
      // An export carries no type, so the signature and __cdecl in the field must be kept equal to
      // the DLL's function by hand.
      engine.Add =
          reinterpret_cast<decltype(engine.Add)>(reinterpret_cast<void*>(GetProcAddress(module, "FakeAddTask")));
      engine.Set =
          reinterpret_cast<decltype(engine.Set)>(reinterpret_cast<void*>(GetProcAddress(module, "FakeSetTask")));
      engine.Reset =
          reinterpret_cast<decltype(engine.Reset)>(reinterpret_cast<void*>(GetProcAddress(module, "FakeReset")));
    }
  }
  return engine;
}

// The fixed texts here are the ones the catalogue test looks for in the grid: name and description
// in column 0, size in column 1, score text in column 3. Change them in both places.
SoftDownloadItem Item(int softId, const wchar_t* name, const wchar_t* rowId, XlTaskHandle task) {
  SoftDownloadItem item;
  item.softId = softId;
  item.name = name;
  item.taskHandle = task;
  item.iconPath = L"\\icons\\none.png";
  item.scoreText = L"8.0 分";
  item.sizeText = L"1.5 MB";
  item.description = CString(L"说明 ") + name;
  item.scoreImagePath = L"skins\\Vandrel\\point\\Score_8.png";
  item.rowId = rowId;
  return item;
}

class DownloadPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: it makes the process-wide set-up run before the toolkit exists, and it
    // leaves SetUp before Reset could be called through a null pointer.
    ASSERT_NE(Engine().Add, nullptr) << "the fake engine is not beside the test";
    Engine().Reset();
    g_SoftDownloadList.clear();
    toolkit = new testskin::ToolkitFixture("<root/>");
    dlg = skinpage::MakePageDialog(VANDREL_SKIN_MAIN_XML, "tab.download");
    ASSERT_NE(dlg, nullptr) << "no tab.download in " << VANDREL_SKIN_MAIN_XML;
    handler = new CDuiHandlerDuiDownload;
    handler->SetDialog(dlg);
    DuiSystem::RegisterHandler(dlg, handler, L"tab.download", FALSE);
    handler->OnInit();
  }
  void TearDown() override {
    // The dialog goes while the toolkit still exists. After an early end of SetUp, dlg is null and
    // is skipped, and deleting a null toolkit does nothing.
    if (dlg) DuiSystem::RemoveDuiDialog(dlg);
    delete toolkit;  // deletes the handler with the toolkit's others
    g_SoftDownloadList.clear();
  }

  // Opening the page as the main window does: tab 1, then tab 0.
  void OpenPage() {
    // The detour makes the second call a real change to tab 0, whichever tab was current before.
    Strip()->SelectTab(1);
    Strip()->SelectTab(0);
  }
  // Passes the page's own timer id, so the handler takes the tick as its own without waiting for a
  // real timer. The id is 0 until a fill finds a download.
  void Tick() { handler->OnTimer(handler->GetProgressTimerId(), L""); }
  XlTaskHandle Listed(int softId, const wchar_t* name, const wchar_t* rowId, int state = XL_STATE_STOPPED,
                      float progress = 0.0f) {
    // The task comes first because the record needs its handle. The handle is returned so that a
    // test can change the state later.
    XlTaskHandle task = Engine().Add(state, progress);
    g_SoftDownloadList.push_back(Item(softId, name, rowId, task));
    return task;
  }
  // Calls the handler directly, without a mouse event. A control the skin does not have is sent
  // with id 0 and its name, so dispatch by name can still be tested.
  LRESULT Send(const wchar_t* name, UINT msg, WPARAM wParam = 0) {
    CControlBase* control = dlg->FindControl(name);
    return handler->OnDuiMessage(control ? control->GetID() : 0, name, msg, wParam, 0);
  }

  CDuiTabCtrl* Strip() { return dynamic_cast<CDuiTabCtrl*>(dlg->FindControl(L"tabctrl.download")); }
  CDuiGridCtrl* Grid(const wchar_t* name) { return dynamic_cast<CDuiGridCtrl*>(dlg->FindControl(name)); }
  // A missing grid gives -1, which cannot be taken for an empty one; the loop in RowIds then runs
  // zero times.
  int Rows(const wchar_t* grid) { return Grid(grid) ? Grid(grid)->GetRowCount() : -1; }
  // Joins the ids in row order, so one comparison checks the number of rows, their order and their
  // ids.
  std::wstring RowIds(const wchar_t* grid) {
    std::wstring ids;
    for (int i = 0; i < Rows(grid); ++i)
      ids += std::wstring(i ? L"," : L"") + Grid(grid)->GetRowRecord(i)->strId.GetString();
    return ids;
  }
  // Gives -1 when the row has no fields, to keep that apart from a real 0 percent.
  int Percent(const wchar_t* grid, const wchar_t* rowId) {
    GridRowFields* fields = GetGridRowFields(Grid(grid)->GetRowById(rowId));
    return fields ? fields->progressPercent : -1;
  }
  std::wstring Title(int tab) {
    TabItem* item = Strip()->GetTabItem(tab);
    return item ? item->strTitle.GetString() : L"?";
  }

  testskin::ToolkitFixture* toolkit = nullptr;
  CDlgBase* dlg = nullptr;
  CDuiHandlerDuiDownload* handler = nullptr;
};

// The index is the tab number given to FillTab and SelectTab, so the order must follow the tabs.
const wchar_t* const kGrids[] = {L"gridctrl_all", L"gridctrl_downing", L"gridctrl_endDown"};

}  // namespace

TEST_F(DownloadPage, EmptyListGivesEmptyGridsAndNoTimer) {
  OpenPage();
  for (int tab = 0; tab < 3; ++tab) {
    // An empty tab still counts as filled: the result is 1, not the number of rows.
    EXPECT_EQ(handler->FillTab(tab), 1);
    EXPECT_EQ(Rows(kGrids[tab]), 0) << "grid " << tab;
  }
  EXPECT_EQ(handler->GetProgressTimerId(), 0u) << "no download, no timer";
  Tick();  // a tick of timer 0 is nobody's
  EXPECT_EQ(Title(0), L"全部") << "the titles keep what the skin gave them";
  EXPECT_EQ(Title(1), L"正在下载");
}

TEST_F(DownloadPage, CatalogueDownloadMovesFromAllToRunningToFinished) {
  const XlTaskHandle task = Listed(42, L"软件42.exe", L"id_3_42");
  OpenPage();
  ASSERT_EQ(RowIds(L"gridctrl_all"), L"id_3_42");
  EXPECT_NE(handler->GetProgressTimerId(), 0u) << "the first fill with a download starts the timer";
  CDuiGridCtrl* all = Grid(L"gridctrl_all");
  GridRow* row = all->GetRowRecord(0);
  EXPECT_EQ(row->nCheck, 0) << "an unchecked check box";
  EXPECT_EQ(row->strImage, CString(L"\\icons\\none.png"));
  EXPECT_EQ(all->GetItemRecord(0, 0)->strTitle, CString(L"软件42.exe"));
  EXPECT_EQ(all->GetItemRecord(0, 0)->strContent, CString(L"说明 软件42.exe"));
  EXPECT_TRUE(all->GetItemRecord(0, 0)->bUseTitleFont);
  EXPECT_EQ(all->GetItemRecord(0, 1)->strTitle, CString(L"1.5 MB"));
  EXPECT_EQ(all->GetItemRecord(0, 3)->strTitle, CString(L"8.0 分"));
  CControlBase* point = all->GetSubItemControl(0, 2, 0);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetName(), CString(L"Point"));
  EXPECT_EQ(point->GetPosStr(), CString(L"30, 30, 92, 43"));
  EXPECT_EQ(all->GetSubItemControl(0, 4, 0), nullptr) << "no status text in the first tab";

  // Earlier tests may have logged the same warning, so only the increase from here on is checked.
  const int warnsBefore = LogLinesWith("插入正在下载列表");
  Engine().Set(task, XL_STATE_DOWNLOADING, 0.25f);
  Tick();
  ASSERT_EQ(handler->GetDownloadingList().size(), 1u);
  EXPECT_EQ(RowIds(L"gridctrl_downing"), L"id_3_42");
  auto* status = dynamic_cast<CControlBaseFont*>(Grid(L"gridctrl_downing")->GetSubItemControl(0, 4, 0));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetTitle(), CString(L"正在下载...."));
  EXPECT_FALSE(status->IsHidden());
  EXPECT_EQ(status->GetPosStr(), CString(L"-130, 25, -50, 52"));
  EXPECT_EQ(Percent(L"gridctrl_all", L"id_3_42"), 25);
  // The state has not changed, so these ticks must neither list the download again nor log a
  // second warning.
  Tick();
  Tick();
  EXPECT_EQ(LogLinesWith("插入正在下载列表") - warnsBefore, 1) << "one warning for the one move";
  EXPECT_EQ(handler->GetDownloadingList().size(), 1u);

  Engine().Set(task, XL_STATE_FINISHED, 1.0f);
  // This one tick takes the record out of the running list, adds it to the finished list and
  // refills the running grid.
  Tick();
  EXPECT_TRUE(handler->GetDownloadingList().empty());
  ASSERT_EQ(handler->GetCompletedList().size(), 1u);
  EXPECT_EQ(Rows(L"gridctrl_downing"), 0) << "the running tab is refilled without it";
  ASSERT_EQ(RowIds(L"gridctrl_endDown"), L"id_3_42");
  EXPECT_EQ(Grid(L"gridctrl_endDown")->GetRowRecord(0)->nCheck, -1) << "no check box among the finished";
  EXPECT_EQ(Percent(L"gridctrl_all", L"id_3_42"), 0) << "a finished download shows no band";
  Tick();
  EXPECT_EQ(handler->GetCompletedList().size(), 1u) << "finished once, listed once";
}

TEST_F(DownloadPage, AtMostOneMovePerTick) {
  struct Case {
    const char* what;
    int state;
    // A plain function pointer is enough, as the lambdas below capture nothing; it picks the list
    // whose growth the case watches.
    size_t (*count)(const CDuiHandlerDuiDownload&);
  };
  const Case cases[] = {
      {"two finishing", XL_STATE_FINISHED, [](const CDuiHandlerDuiDownload& h) { return h.GetCompletedList().size(); }},
      {"two starting", XL_STATE_DOWNLOADING,
       [](const CDuiHandlerDuiDownload& h) { return h.GetDownloadingList().size(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a page with empty lists, so the fixture is rebuilt by hand. The first round
    // discards the page gtest has just set up, and gtest tears down the last one.
    TearDown();
    SetUp();
    Listed(1, L"a.exe", L"id_0_1", c.state, 0.5f);
    Listed(2, L"b.exe", L"id_1_2", c.state, 0.5f);
    OpenPage();
    // Both downloads are ready to move, yet the counts must run 1, 2, 2: one move per tick, then
    // nothing left to move.
    Tick();
    EXPECT_EQ(c.count(*handler), 1u);
    Tick();
    EXPECT_EQ(c.count(*handler), 2u);
    Tick();
    EXPECT_EQ(c.count(*handler), 2u);
  }
}

TEST_F(DownloadPage, ProgressOfTheCurrentGrid) {
  struct Case {
    int state;
    float fraction;
    int shown;
  };
  // The percentage is cut, not rounded: 0.999 gives 99. It is capped, so 1.7 gives 100. The
  // finished state hides the band whatever the fraction, while a stopped task keeps showing how
  // far it got, 0.4 as 40.
  const Case cases[] = {
      {XL_STATE_DOWNLOADING, 0.0f, 0},   {XL_STATE_DOWNLOADING, 0.5f, 50},  {XL_STATE_DOWNLOADING, 0.999f, 99},
      {XL_STATE_DOWNLOADING, 1.0f, 100}, {XL_STATE_DOWNLOADING, 1.7f, 100}, {XL_STATE_FINISHED, 0.7f, 0},
      {XL_STATE_STOPPED, 0.4f, 40},
  };
  const XlTaskHandle task = Listed(9, L"p.exe", L"id_0_9");
  OpenPage();
  for (const Case& c : cases) {
    Engine().Set(task, c.state, c.fraction);
    Tick();
    EXPECT_EQ(Percent(L"gridctrl_all", L"id_0_9"), c.shown) << "state " << c.state << ", fraction " << c.fraction;
  }
}

// A tick writes the titles from the list sizes first and moves a row afterwards. So the first tick
// shows 0 running although the list already holds 1, and the second shows 1. After the finish the
// old counts likewise stay for one tick. Swapping the two steps in the handler would break these
// checks.
TEST_F(DownloadPage, TitlesLagOneTickBehindTheMoves) {
  const XlTaskHandle task = Listed(5, L"t.exe", L"id_0_5", XL_STATE_DOWNLOADING, 0.1f);
  Listed(6, L"u.exe", L"id_1_6");
  OpenPage();
  Tick();
  // The first tab counts the records in g_SoftDownloadList, running or not.
  EXPECT_EQ(Title(0), L"全部软件(2)");
  EXPECT_EQ(Title(1), L"正在下载(0)") << "formatted before the move of this tick";
  EXPECT_EQ(Title(2), L"下载完成(0)");
  ASSERT_EQ(handler->GetDownloadingList().size(), 1u);
  Tick();
  EXPECT_EQ(Title(1), L"正在下载(1)");
  Engine().Set(task, XL_STATE_FINISHED, 1.0f);
  Tick();
  EXPECT_EQ(Title(1), L"正在下载(1)");
  EXPECT_EQ(Title(2), L"下载完成(0)");
  Tick();
  EXPECT_EQ(Title(1), L"正在下载(0)");
  EXPECT_EQ(Title(2), L"下载完成(1)");
}

TEST_F(DownloadPage, ClearingEmptiesOnlyTheShownGrid) {
  Listed(1, L"a.exe", L"id_0_1", XL_STATE_DOWNLOADING);
  Listed(2, L"b.exe", L"id_1_2");
  OpenPage();
  Tick();
  ASSERT_EQ(Rows(L"gridctrl_all"), 2);
  ASSERT_EQ(Rows(L"gridctrl_downing"), 1);
  // Clearing removes rows from the visible grid but leaves the lists behind it alone, so a later
  // fill can bring the rows back.
  EXPECT_EQ(Send(L"cleanlist.download", MSG_BUTTON_UP), 1);
  EXPECT_EQ(Rows(L"gridctrl_all"), 0);
  EXPECT_EQ(Rows(L"gridctrl_downing"), 1) << "the other tabs keep their rows";
  EXPECT_EQ(g_SoftDownloadList.size(), 2u);
  // Leaving and returning makes the page fill the tab again from g_SoftDownloadList, which still
  // has both records.
  Strip()->SelectTab(1);
  Strip()->SelectTab(0);
  EXPECT_EQ(RowIds(L"gridctrl_all"), L"id_0_1,id_1_2") << "selecting the tab again shows every row";
  Strip()->SelectTab(1);
  EXPECT_EQ(Send(L"cleanlist.download", MSG_BUTTON_UP), 1);
  EXPECT_EQ(Rows(L"gridctrl_downing"), 0);
  EXPECT_EQ(handler->GetDownloadingList().size(), 1u) << "the page's list is not cleared";
}

TEST_F(DownloadPage, NoProgressWhileTheFinishedTabIsShown) {
  // The same row started twice: the first download finished, the second runs.
  Listed(3, L"r.exe", L"id_2_3", XL_STATE_FINISHED, 1.0f);
  // Both records have the row id id_2_3, so they write to the same row of the first tab in list
  // order: 0 for the finished one, then 30 for the running one.
  const XlTaskHandle second = Listed(3, L"r.exe", L"id_2_3", XL_STATE_DOWNLOADING, 0.3f);
  OpenPage();
  Tick();
  ASSERT_EQ(RowIds(L"gridctrl_endDown"), L"id_2_3");
  EXPECT_EQ(Percent(L"gridctrl_all", L"id_2_3"), 30) << "the later record's value wins in the shared row";
  Strip()->SelectTab(2);
  Engine().Set(second, XL_STATE_DOWNLOADING, 0.8f);
  // The tick before spent its one move on the finished download, so the second still has its move
  // to the running list to make here. Neither tick may write progress, since the finished tab is
  // shown.
  Tick();
  Tick();
  EXPECT_EQ(Percent(L"gridctrl_endDown", L"id_2_3"), 0) << "nothing is written into the finished tab";
  EXPECT_EQ(Percent(L"gridctrl_all", L"id_2_3"), 30);
  Strip()->SelectTab(0);
  Tick();
  EXPECT_EQ(Percent(L"gridctrl_all", L"id_2_3"), 80);
}

TEST_F(DownloadPage, WebStartedDownloadsHaveRowsOfTheirOwn) {
  // An empty row id makes the page build one from the software id: web_7, and web_7_2 when 7 comes
  // again. A catalogue record with the same software id keeps id_0_7. The four fractions differ,
  // so a value written to the wrong row would show.
  const XlTaskHandle a = Listed(7, L"网页7.exe", L"", XL_STATE_STOPPED, 0.2f);
  const XlTaskHandle b = Listed(8, L"网页8.exe", L"", XL_STATE_STOPPED, 0.4f);
  const XlTaskHandle again = Listed(7, L"网页7.exe", L"", XL_STATE_STOPPED, 0.6f);
  Listed(7, L"软件7.exe", L"id_0_7", XL_STATE_STOPPED, 0.75f);
  OpenPage();
  ASSERT_EQ(RowIds(L"gridctrl_all"), L"web_7,web_8,web_7_2,id_0_7");
  Tick();
  EXPECT_EQ(Percent(L"gridctrl_all", L"web_7"), 20);
  EXPECT_EQ(Percent(L"gridctrl_all", L"web_8"), 40);
  EXPECT_EQ(Percent(L"gridctrl_all", L"web_7_2"), 60);
  EXPECT_EQ(Percent(L"gridctrl_all", L"id_0_7"), 75);

  Engine().Set(b, XL_STATE_DOWNLOADING, 0.5f);
  Tick();
  // Progress is written to the current grid, so the running tab has to be selected before the tick
  // that is checked.
  Strip()->SelectTab(1);
  ASSERT_EQ(RowIds(L"gridctrl_downing"), L"web_8");
  Tick();
  EXPECT_EQ(Percent(L"gridctrl_downing", L"web_8"), 50) << "the running tab finds the web row by its own id";
  (void)a;
  (void)again;
}

TEST_F(DownloadPage, DispatchByNameAndCode) {
  struct Case {
    const char* what;
    const wchar_t* name;
    UINT msg;
    LRESULT expected;
  };
  // A result of 1 means the handler took the message, 0 that it did not. The tab control reports a
  // change with MSG_BUTTON_DOWN, whereas the buttons act on MSG_BUTTON_UP, so the opposite code
  // must be ignored in both cases.
  const Case cases[] = {
      {"tab change", L"tabctrl.download", MSG_BUTTON_DOWN, 1},
      {"tab click is not a change", L"tabctrl.download", MSG_BUTTON_UP, 0},
      {"settings without dlg_setting in the skin", L"setting.download", MSG_BUTTON_UP, 0},
      {"clear", L"cleanlist.download", MSG_BUTTON_UP, 1},
      {"clear on press", L"cleanlist.download", MSG_BUTTON_DOWN, 0},
      {"another control", L"gridctrl_all", MSG_BUTTON_UP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Send(c.name, c.msg), c.expected);
  }
}

TEST_F(DownloadPage, MissingDownloadFolderIsReported) {
  const std::wstring missing = ExeFolder() + L"\\no-such-folder";
  // Removes an empty folder left under this name, since the test needs the path not to exist;
  // failure is fine when there is none.
  RemoveDirectoryW(missing.c_str());
  WriteSettingDownLoadPath(missing.c_str());
  std::wstring seen = L"(no message box)";
  bool closed = false;
  // The message box is modal, so Send does not return until it is closed. A second thread has to
  // find it, read it and press OK.
  std::thread watcher([&] {
    // Sleep stands in the loop's step, so continue also waits before the next look. The unsigned
    // subtraction stays right when GetTickCount wraps, and the 10 seconds end the thread if no box
    // appears.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(50)) {
      HWND box = FindWindowW(L"#32770", L"提示");
      if (!box) continue;
      wchar_t text[64] = {};
      // The text must be read before IDOK is posted, as the box is gone afterwards.
      GetDlgItemTextW(box, 0xFFFF, text, 64);
      seen = text;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      closed = true;
      return;
    }
  });
  EXPECT_EQ(Send(L"openpath.download", MSG_BUTTON_UP), 1);
  // The join must come before seen and closed are read: the watcher writes them without a lock,
  // and its end is what makes reading them here well defined.
  watcher.join();
  EXPECT_TRUE(closed) << "no box titled 提示 was shown";
  EXPECT_EQ(seen, L"目录未创建。");
}
