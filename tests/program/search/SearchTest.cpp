// The search: a new search from the main window (header, strip, first page of rows), the search
// page's result pages and strip steps, its rows, and the download road of a result row over the
// real download manager and engine against the engine's test server. The main window's handler
// and the page's handler are bound as the main window binds them, in a dialog of the tests' own
// that holds the search box, the main page strip and the search page. Timer ticks are given by
// hand, and nothing pumps messages meanwhile, so each tick is one poll.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PageDownloads.h"
#include "TestSkin.h"
#include "TreasuryFixture.h"
#include "download/DownManager.h"
#include "pages/DuiHandlerMain.h"
#include "pages/DuiHandlerSearch.h"
#include "pages/SoftDownloadItem.h"
#include "platform/toolkit/DuiEdit.h"
#include "platform/toolkit/DuiText.h"
#include "tests/runtime/xldl/XlTestSupport.h"

using namespace pagetest;
using namespace treasury;

namespace {

// The parts of the main window that a search uses, laid out as the skin lays them out.
CString SearchDialogXml() {
  // The buttons are named 11 to 20 for good and start with the titles 1 to 10: k = 15 gives name
  // 15, title 5. The name finds the button, the title says which page it loads.
  CString buttons;
  for (int k = 11; k <= 20; ++k)
    buttons.AppendFormat(L"<button name=\"%d\" width=\"26\" height=\"26\" title=\"%d\" duimsg=\"mouseldown\"/>", k,
                         k - 10);
  // These five tabs come before tab.search in the XML, so the search page has index 5, counted
  // from 0. The tests that check which page is in front rely on this order.
  CString tabs;
  for (const wchar_t* name : {L"tab.home", L"tab.treasury", L"tab.update", L"tab.uninstall", L"tab.download"})
    tabs.AppendFormat(L"<tab name=\"%s\" title=\"%s\"><text name=\"%s.text\" pos=\"0,0,-0,-0\"/></tab>", name, name,
                      name);
  CString xml;
  xml.Format(
      L"<?xml version=\"1.0\"?><dlg width=\"960\" height=\"620\" crbk=\"FFFFFF\"><body>"
      L"<tabctrl name=\"tabctrl.main\" pos=\"0,0,-0,-0\" tab-width=\"80\" tab-height=\"40\">%s"
      L"<tab name=\"tab.search\" title=\"search\" visible=\"0\">"
      L"<text name=\"describe_search\" pos=\"16,8,-16,36\" title=\"\"/>"
      L"<mygridctrl name=\"gridctrl.search\" pos=\"0,40,-0,-44\" row-height=\"50\" left-pos=\"56\">"
      L"<column title=\"a\" width=\"380\"/><column title=\"b\" width=\"100\"/><column title=\"c\" width=\"110\"/>"
      L"<column title=\"d\" width=\"70\"/><column title=\"e\" width=\"-1\"/></mygridctrl>"
      L"<layout name=\"search.pages\" pos=\"|-230,-38,|230,-10\" type=\"horizontal\" gap=\"4\">"
      L"<button name=\"soft.pageupSearch\" width=\"54\" height=\"26\" title=\"up\" duimsg=\"mouseldown\"/>"
      L"%s"
      L"<button name=\"soft.pagedownSearch\" width=\"54\" height=\"26\" title=\"down\" duimsg=\"mouseldown\"/>"
      L"</layout></tab></tabctrl>"
      L"<Myedit name=\"edit-search\" pos=\"-250,4,+226,+28\"/>"
      L"</body></dlg>",
      tabs.GetString(), buttons.GetString());
  return xml;
}

// Drives both handlers without a message loop: Search goes to the main handler, Send and Tick go
// to the page's handler, and the lookups read back what these calls left in the controls. The
// lookups return null for a missing control or one of another type, and Grid's callers use its
// result unchecked.
class SearchWindow : public TestDialog {
 public:
  SearchWindow() : TestDialog(SearchDialogXml()) {
    main = Bind<CDuiHandlerMain>(L"");
    page = Bind<CDuiHandlerSearch>(L"tab.search");
  }

  // Types the text into the search box and presses its search image, as the box reports it.
  LRESULT Search(const CString& text) {
    // The text has to be in the box before the message goes out, as the message itself carries
    // none. The box lies outside tab.search, so it is looked up and reported through the main
    // handler.
    if (auto* edit = dynamic_cast<CDuiEdit*>(main->FindControl(L"edit-search"))) edit->StoreTitle(text);
    return main->OnDuiMessage(0, L"edit-search", MSG_BUTTON_DOWN, 0, 0);
  }
  LRESULT Send(const wchar_t* name, UINT msg) { return page->OnDuiMessage(0, name, msg, 0, 0); }
  // One press on a page button as the toolkit reports it: the mouse-down first, then the press.
  int PressPageButton(const wchar_t* name) {
    // Taking the difference counts only the queries of this press. A handler that answered both
    // messages would give 2, so an expected 1 also shows that the page is not loaded twice.
    const int before = Fake().QueryCalls();
    Send(name, MSG_MOUSE_LDOWN);
    Send(name, MSG_BUTTON_DOWN);
    return Fake().QueryCalls() - before;
  }
  void Tick() { page->OnTimer(page->GetProgressTimerId(), L""); }

  CDuiGridCtrl* Grid() { return dynamic_cast<CDuiGridCtrl*>(page->FindControl(L"gridctrl.search")); }
  CControlBaseFont* Font(const wchar_t* name) { return dynamic_cast<CControlBaseFont*>(main->FindControl(name)); }
  CString Header() { return Font(L"describe_search")->GetTitle(); }
  // A missing control counts as not shown, the same as a hidden one.
  bool Shown(const wchar_t* name) {
    CControlBase* control = main->FindControl(name);
    return control && !control->IsHidden();
  }
  // The titles of the page buttons shown, in order.
  std::vector<std::wstring> Strip() {
    // Goes by name from 11 to 20 and skips hidden buttons, so the result is what the user reads
    // from left to right, whatever titles the page has written.
    std::vector<std::wstring> titles;
    for (int k = 11; k <= 20; ++k) {
      auto* button = Font(std::to_wstring(k).c_str());
      if (button && !button->IsHidden()) titles.push_back(button->GetTitle().GetString());
    }
    return titles;
  }
  // Cell 4 is the last of the five columns. A place counts the controls inside that cell from 0;
  // what stands at place 0 depends on the row's state.
  CControlBase* RowControl(int row, int place) { return Grid()->GetSubItemControl(row, 4, place); }
  // Which of the controls of the row's last cell are shown: a digit per shown place, else ".".
  std::string RowButtons(int row) {
    return ShownPlaces([&](int place) { return RowControl(row, place); });
  }
  void PressRowControl(int row, int place) {
    // A failed ASSERT leaves only this function, and the calling test runs on unless it checks for
    // fatal failures itself.
    ASSERT_TRUE(Press([&] { return RowControl(row, place); })) << "no control " << place << " in row " << row;
  }
  // Wraps one row as callbacks for the shared download checks: look up a control, press it, read
  // the percent, tick. They hold this window and the row index, not the record, so they must not
  // outlive the window, and after a new search they see the new row.
  PageRow Row(int row) {
    return {[this, row](int place) { return RowControl(row, place); },
            [this, row](int place) { PressRowControl(row, place); },
            [this, row] { return FindGridRowFields(*Grid()->GetRowRecord(row))->progressPercent; }, [this] { Tick(); }};
  }

  CDuiHandlerMain* main = nullptr;  // the toolkit's
  CDuiHandlerSearch* page = nullptr;
};

// Both ends count: Titles(21, 23) gives 21, 22 and 23.
std::vector<std::wstring> Titles(int first, int last) {
  std::vector<std::wstring> titles;
  for (int i = first; i <= last; ++i) titles.push_back(std::to_wstring(i));
  return titles;
}

class SearchTest : public ::testing::Test {
 protected:
  // The fake is emptied so that packages of an earlier test don't add to the totals. The download
  // folder is a fresh one because an installer already lying there would turn a row's button to
  // "Setup".
  void SetUp() override {
    ASSERT_TRUE(Fake().Load()) << "the tests' Vandrel_Fun.dll is not beside the test";
    Fake().Reset();
    SetDownloadFolder(FreshFolder(L"search-empty"));
  }
};

}  // namespace

TEST_F(SearchTest, NewSearchWritesHeaderStripAndFirstPage) {
  struct Case {
    int total;
    std::vector<std::wstring> strip;
    bool down;
  };
  // A page holds 20 rows and the strip ten buttons. 21 results need a second page, 200 fill
  // exactly ten pages, and 201 need an eleventh, which is the first total to show the down button.
  // No results still leave button 1.
  const Case cases[] = {
      {0, {L"1"}, false},          {20, {L"1"}, false},        {21, {L"1", L"2"}, false},
      {200, Titles(1, 10), false}, {201, Titles(1, 10), true}, {450, Titles(1, 10), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    // Without this the packages of the cases before would be counted in this case's total.
    Fake().Reset();
    AddPackages(c.total, 1);
    SearchWindow window;
    ASSERT_NE(window.dlg, nullptr);
    EXPECT_EQ(window.Search(L"播放器"), 1);
    SoftQuery query{};
    Fake().LastQuery(&query);
    EXPECT_EQ(query.mode, kQueryByKeyword);
    EXPECT_EQ(query.first, 0);
    EXPECT_EQ(query.count, 20);
    EXPECT_EQ(query.list, kListCatalogue);
    EXPECT_EQ(query.id, 0);
    EXPECT_EQ(query.sort, 0);
    EXPECT_STREQ(query.keyword, L"播放器");

    CString header;
    header.Format(L"搜索结果 共为您找到%d款播放器软件", c.total);
    EXPECT_EQ(window.Header(), header);
    EXPECT_EQ(window.Strip(), c.strip);
    EXPECT_FALSE(window.Shown(L"soft.pageupSearch"));
    EXPECT_EQ(window.Shown(L"soft.pagedownSearch"), c.down);
    EXPECT_EQ(window.Grid()->GetRowCount(), c.total < 20 ? c.total : 20);
    EXPECT_EQ(window.Grid()->GetTitle(), CString(L"播放器")) << "the search text is kept in the grid's title";
    auto* tabs = dynamic_cast<CDuiTabCtrl*>(window.main->FindControl(L"tabctrl.main"));
    EXPECT_EQ(tabs->GetSelectedIndex(), 5) << "the search page is in front";
  }
}

TEST_F(SearchTest, HeaderMarksTheTotalInGreen) {
  AddPackages(7, 1);
  SearchWindow window;
  window.Search(L"7");  // the search text holds the same digit as the total
  auto* header = dynamic_cast<CDuiText*>(window.main->FindControl(L"describe_search"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetTitle(), CString(L"搜索结果 共为您找到7款7软件"));
  // The mark is the first "7": the total, right after the ten fixed characters.
  EXPECT_EQ(header->GetMarkStart(), 10);
  // The total 7 has one digit. The 7 of the search text stands at index 12, after the total at 10
  // and one more character, so a mark put on the last match would fail here.
  EXPECT_EQ(header->GetMarkLength(), 1);
}

TEST_F(SearchTest, FailingQueryLeavesTheOldResultsWithTheSearchPageInFront) {
  AddPackages(30, 1);
  SearchWindow window;
  ASSERT_EQ(window.Search(L"甲"), 1);
  auto* tabs = dynamic_cast<CDuiTabCtrl*>(window.main->FindControl(L"tabctrl.main"));
  // Moves away from the search page first; otherwise index 5 below would hold even if the failing
  // search never brought the page to the front.
  tabs->SelectTab(1);
  // This answer stays in force for the later queries too, so the page button pressed at the end
  // meets a failing query as well.
  Fake().SetQueryAnswer(0, -1);
  EXPECT_EQ(window.Search(L"乙"), 0);
  EXPECT_EQ(tabs->GetSelectedIndex(), 5);
  EXPECT_EQ(window.Header(), CString(L"搜索结果 共为您找到30款甲软件"));
  EXPECT_EQ(window.Grid()->GetTitle(), CString(L"甲"));
  EXPECT_EQ(window.Grid()->GetRowCount(), 20);
  // The query is made, so the count is 1, but its failure must leave the 20 rows of the first
  // search in place.
  EXPECT_EQ(window.PressPageButton(L"12"), 1);
  EXPECT_EQ(window.Grid()->GetRowCount(), 20) << "a failing page query keeps the rows";
}

TEST_F(SearchTest, LongTextIsCutOnACharacterBoundary) {
  AddPackages(1, 1);
  SearchWindow window;
  struct Case {
    const char* what;
    CString text;
    int searched;
  };
  CString plain(L'a', 300);
  // 258 characters put the pair at indexes 258 and 259. A plain cut to 259 would keep index 258,
  // the first half of the pair, alone; so the whole pair goes and 258 characters remain.
  CString pairAtCut(L'b', 258);
  pairAtCut += L"\xD83D\xDE00";  // a pair at 258 and 259: the cut would split it
  pairAtCut += CString(L'c', 10);
  const Case cases[] = {
      {"259 characters stay", CString(L'x', 259), 259},
      {"260 characters become 259", CString(L'y', 260), 259},
      {"300 characters become 259", plain, 259},
      {"a pair across the cut goes whole", pairAtCut, 258},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(window.Search(c.text), 1);
    SoftQuery query{};
    Fake().LastQuery(&query);
    // The bound of 260 keeps the count inside the keyword even if no terminator was written; that
    // case would show as 260 and fail.
    EXPECT_EQ(static_cast<int>(wcsnlen(query.keyword, 260)), c.searched);
    EXPECT_EQ(window.Grid()->GetTitle(), c.text.Left(c.searched)) << "the cut text is what the pages search";
  }
}

TEST_F(SearchTest, PageButtonsLoadOnePagePerPressFromTheirTitle) {
  AddPackages(450, 1);
  SearchWindow window;
  window.Search(L"包");
  EXPECT_EQ(window.PressPageButton(L"11"), 1) << "button 11 answers the press";
  // Button 15 has the title 5, so its page starts at record (5 - 1) * 20 = 80, and the first row
  // is the 81st package.
  EXPECT_EQ(window.PressPageButton(L"15"), 1) << "the other nine answer the mouse-down";
  SoftQuery query{};
  Fake().LastQuery(&query);
  EXPECT_EQ(query.first, 80);
  EXPECT_STREQ(query.keyword, L"包") << "the text is the grid's title";
  EXPECT_EQ(window.Grid()->GetRowRecord(0)->strId, CString(L"id_0_81"));

  // A title that no longer fits the name shows which of the two the handler reads. Title 23 gives
  // (23 - 1) * 20 = 440, and 450 - 440 leaves 10 rows; the name 13 would have led to page 3.
  window.Font(L"13")->SetTitle(L"23");
  window.Send(L"13", MSG_MOUSE_LDOWN);
  Fake().LastQuery(&query);
  EXPECT_EQ(query.first, 440);
  EXPECT_EQ(window.Grid()->GetRowCount(), 10);
  EXPECT_EQ(window.Strip(), std::vector<std::wstring>({L"1", L"2", L"23", L"4", L"5", L"6", L"7", L"8", L"9", L"10"}))
      << "a page button changes only the rows and the header";
  EXPECT_EQ(window.Send(L"nothing", MSG_MOUSE_LDOWN), 0);
}

TEST_F(SearchTest, StripStepsForwardAndBack) {
  // 450 packages make 23 pages: 22 full ones and one of 10 rows. The strip therefore has three
  // positions, 1 to 10, 11 to 20 and 21 to 23, and only the middle one shows both step buttons.
  AddPackages(450, 1);
  SearchWindow window;
  window.Search(L"包");
  EXPECT_EQ(window.Send(L"soft.pagedownSearch", MSG_MOUSE_LDOWN), 1);
  EXPECT_EQ(window.Strip(), Titles(11, 20));
  EXPECT_TRUE(window.Shown(L"soft.pageupSearch"));
  EXPECT_TRUE(window.Shown(L"soft.pagedownSearch"));

  window.Send(L"soft.pagedownSearch", MSG_MOUSE_LDOWN);
  EXPECT_EQ(window.Strip(), Titles(21, 23));
  EXPECT_FALSE(window.Shown(L"soft.pagedownSearch"));

  window.Send(L"soft.pageupSearch", MSG_MOUSE_LDOWN);
  EXPECT_EQ(window.Strip(), Titles(11, 20));
  EXPECT_TRUE(window.Shown(L"soft.pageupSearch"));
  EXPECT_TRUE(window.Shown(L"soft.pagedownSearch"));

  window.Send(L"soft.pageupSearch", MSG_MOUSE_LDOWN);
  EXPECT_EQ(window.Strip(), Titles(1, 10));
  EXPECT_FALSE(window.Shown(L"soft.pageupSearch"));

  // Forward again, then a new search starts over at page 1.
  window.Send(L"soft.pagedownSearch", MSG_MOUSE_LDOWN);
  // The strip stands at 11 to 20 here, so a search that kept the old position would show up in the
  // strip, in the up button and in the query's first record.
  window.Search(L"包");
  EXPECT_EQ(window.Strip(), Titles(1, 10));
  EXPECT_FALSE(window.Shown(L"soft.pageupSearch"));
  SoftQuery query{};
  Fake().LastQuery(&query);
  EXPECT_EQ(query.first, 0);
}

TEST_F(SearchTest, RowsShowBandImagesAndNoActionButtonForUnknownStates) {
  struct Case {
    int score;
    const wchar_t* band;
    int state;
    const char* buttons;  // shown controls of the last cell
    const wchar_t* action;
  };
  // Scores 0 and 9 share the lowest image, 95 and 100 the highest. States 8, 2 and 4 each put
  // their own button in front of the download controls; 0 and 1 put none, which the null action
  // marks for the check below.
  const Case cases[] = {
      {0, L"skins\\Vandrel\\point\\1-10.png", 8, "0.....", L"SetupSoft"},
      {9, L"skins\\Vandrel\\point\\1-10.png", 2, "0.....", L"OpenSoft"},
      {95, L"skins\\Vandrel\\point\\91-100.png", 4, "0.....", L"UpdateSoft"},
      {100, L"skins\\Vandrel\\point\\91-100.png", 0, ".....", nullptr},
      {55, L"skins\\Vandrel\\point\\51-60.png", 1, ".....", nullptr},
  };
  // Ids follow the order of adding, and the rows come back in that order, so row n can be checked
  // against cases[n].
  int id = 1;
  for (const Case& c : cases) {
    SoftRecord r = MakeRecord(id, L"包" + std::to_wstring(id), L"http://127.0.0.1:1/p.exe", c.score);
    Fake().AddPackage(&r);
    Fake().SetState(id, c.state);
    ++id;
  }
  SearchWindow window;
  window.Search(L"包");
  ASSERT_EQ(window.Grid()->GetRowCount(), 5);
  for (int row = 0; row < 5; ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(row);
    const GridRowFields* fields = FindGridRowFields(*window.Grid()->GetRowRecord(row));
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->scoreImagePath, CString(c.band));
    auto* point = dynamic_cast<CControlBaseFont*>(window.Grid()->GetSubItemControl(row, 2, 0));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetName(), CString(L"Point"));
    CControlBase* first = window.RowControl(row, 0);
    ASSERT_NE(first, nullptr);
    if (c.action) {
      EXPECT_EQ(first->GetName(), CString(c.action));
      EXPECT_EQ(window.RowButtons(row), c.buttons);
    } else {
      EXPECT_EQ(first->GetName(), CString(L"StartUpdate")) << "only the five download controls";
      // Without an action button the five download controls take places 0 to 4, so place 5 is
      // empty. With one in front they move up by one and the cell has six places.
      EXPECT_EQ(window.RowControl(row, 5), nullptr);
    }
  }
}

TEST_F(SearchTest, FiftyRecordsShowTwentyAndAPresentInstallerTurnsToSetup) {
  const std::wstring folder = FreshFolder(L"search-present");
  SetDownloadFolder(folder);
  AddPackages(50, 1);
  // The fake now reports 50 records for a query that asks for 20, and the page must still show no
  // more than 20.
  Fake().SetQueryAnswer(1, 50);
  // 软件1's installer lies in the download folder already.
  HANDLE file = CreateFileW((folder + L"\\软件1.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // An empty file is enough, as only its presence matters. It was opened without sharing, so it is
  // closed before the search runs.
  CloseHandle(file);
  Fake().SetState(2, 2);
  SearchWindow window;
  window.Search(L"软件");
  EXPECT_EQ(window.Grid()->GetRowCount(), 20);
  // Three neighbouring rows, three outcomes: the installer on disk gives "Setup", state 2 gives
  // "OpenSoft", and a package with neither gives "SetupSoft".
  EXPECT_EQ(window.RowControl(0, 0)->GetName(), CString(L"Setup"));
  EXPECT_EQ(window.RowControl(1, 0)->GetName(), CString(L"OpenSoft"));
  EXPECT_EQ(window.RowControl(2, 0)->GetName(), CString(L"SetupSoft"));
}

// ---- downloads

namespace {

class SearchDownloadTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    ASSERT_TRUE(StartDownloads(L"sdl-", &m_folder));
  }
  // Runs after the test body, when its SearchWindow is already destroyed, so no page is left using
  // the manager as it shuts down.
  void TearDown() override { g_DownManager.Uninit(); }

  // 0 means that the row has no fields or no task yet, so the tests check for it before they use
  // the result as a task id.
  int RowTask(SearchWindow& window, int row) {
    const GridRowFields* fields = FindGridRowFields(*window.Grid()->GetRowRecord(row));
    return fields ? fields->taskId : 0;
  }

  std::wstring m_folder;
};

}  // namespace

TEST_F(SearchDownloadTest, SetupPauseResumeFinishAndInstallWithoutCallback) {
  AddPackage(21, L"慢速播放器", Publish(L"slowplayer.exe", 600000, 100000));
  SearchWindow window;
  window.Search(L"播放器");
  // The list is global and may already hold entries, so the test looks for growth by one and takes
  // the last entry as its own.
  const size_t listed = g_SoftDownloadList.size();

  window.PressRowControl(0, 0);  // "SetupSoft"
  EXPECT_EQ(window.RowButtons(0), "..23..");
  const int task = RowTask(window, 0);
  ASSERT_NE(task, 0);
  EXPECT_NE(window.page->GetProgressTimerId(), 0u);
  ASSERT_EQ(g_SoftDownloadList.size(), listed + 1);
  const SoftDownloadItem& item = g_SoftDownloadList.back();
  // Score 8.0: the image of 81 to 90.
  EXPECT_TRUE(ListedAs(item, {21, L"慢速播放器.exe", task, L"id_0_21", L"1.0 MB", nullptr,
                              L"skins\\Vandrel\\point\\81-90.png", nullptr, nullptr}));

  // The helper's own ASSERT would only leave the helper; this wrapper ends the test as well, so
  // pause and resume are not tried on a row that never showed progress.
  ASSERT_NO_FATAL_FAILURE(ExpectPercentShown(window.Row(0), task));
  ExpectPauseAndResume(window.Row(0), task);

  ASSERT_TRUE(WaitFinished(task)) << "the download did not finish; state " << Query(task).state;
  // The task is finished in the manager by now, but the row changes and the installer starts only
  // when the page polls, so this one tick must do both.
  window.Tick();
  EXPECT_EQ(window.RowButtons(0), "....4.") << "only Setup once finished";
  EXPECT_EQ(window.Row(0).percent(), 0);
  EXPECT_EQ(window.page->GetRunningCount(), 0u);
  ASSERT_EQ(Runs(), 1);
  // Starts at -1 so that a value never written can't pass for the expected 0.
  int hadCallback = -1;
  EXPECT_EQ(RunPath(0, &hadCallback), m_folder + L"\\" + Query(task).fileName);
  EXPECT_EQ(hadCallback, 0) << "the search's installs are not followed by a reload";

  window.PressRowControl(0, 4);  // "Setup" runs the installer now in the folder again
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(RunPath(1), m_folder + L"\\慢速播放器.exe");
}

TEST_F(SearchDownloadTest, NewResultsWhileDownloadingGetNoProgressOfIt) {
  AddPackage(31, L"甲播放器", Publish(L"player31.exe", 600000, 60000));
  SearchWindow window;
  window.Search(L"播放器");
  window.PressRowControl(0, 0);
  // The task id is read now because the next search replaces the record that holds it.
  const int task = RowTask(window, 0);
  ASSERT_NE(task, 0);

  // Another search puts another package at the same row index.
  Fake().Reset();
  AddPackage(32, L"乙编辑器", Publish(L"editor32.exe", 1000));
  window.Search(L"编辑器");
  // Waits until the old task has progress to report. With 0 percent the ticks below would leave
  // the new row at 0 even if they wrote to the wrong row.
  ASSERT_TRUE(WaitWithoutTicks([&] { return Query(task).progress > 0; }, 30000));
  window.Tick();
  window.Tick();
  const GridRowFields* fields = FindGridRowFields(*window.Grid()->GetRowRecord(0));
  EXPECT_EQ(fields->progressPercent, 0) << "the new row is not the download's row";
  EXPECT_EQ(window.RowButtons(0), "0.....");
  EXPECT_EQ(window.page->GetRunningCount(), 1u) << "its entry waits for its row";
  // The page still has this download as running, so the test stops the task and then deletes it
  // itself.
  g_DownManager.StopTask(task);
  g_DownManager.DeleteTaskAsync(task);
}

TEST_F(SearchDownloadTest, TwoFinishingInOneTickInstallOnConsecutiveTicksAndDeleteRestoresTheButton) {
  AddPackage(41, L"一号", Publish(L"one.exe", 2000));
  AddPackage(42, L"二号", Publish(L"two.exe", 3000));
  AddPackage(43, L"三号", Publish(L"three.exe", 600000, 50000));
  SearchWindow window;
  window.Search(L"号");
  window.PressRowControl(0, 0);
  window.PressRowControl(1, 0);
  const int first = RowTask(window, 0), second = RowTask(window, 1);
  // Both downloads end before any tick is given, so the next tick finds two finished ones. It may
  // start only one installer, the first; the second has to wait for the tick after, not get lost.
  ASSERT_TRUE(WaitFinished(first));
  ASSERT_TRUE(WaitFinished(second));
  window.Tick();
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(RunPath(0), m_folder + L"\\" + Query(first).fileName);
  window.Tick();
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(RunPath(1), m_folder + L"\\" + Query(second).fileName);

  window.PressRowControl(2, 0);
  EXPECT_EQ(window.RowButtons(2), "..23..");
  window.PressRowControl(2, 2);  // "DelUpdate"
  EXPECT_EQ(window.RowButtons(2), "0.....") << "the download can be started again";
}
