// The catalogue page's download road over the real download manager and engine, against the
// engine's test server: the row's buttons in each state, the percentage, pause, resume and
// delete, the install when a download ends (with the engine's file name), the reload that the
// companion library's completion asks for from its own thread, and the global download list.
// Timer ticks are given by hand, and nothing pumps messages meanwhile, so each tick is one poll.
#include <gtest/gtest.h>

#include "PageDownloads.h"
#include "TestSkin.h"
#include "TreasuryFixture.h"
#include "download/DownManager.h"
#include "pages/SoftDownloadItem.h"

using namespace pagetest;
using namespace treasury;

class TreasuryDownloadTest : public DownloadTest {};

TEST_F(TreasuryDownloadTest, ButtonsPercentPauseResumeDeleteAndFinish) {
  AddPackage(11, L"慢包", Publish(L"slow.exe", 600000, 100000));
  AddPackage(12, L"别的", Publish(L"other.exe", 1000));
  TreasuryPage page;
  page.AddCategories({{1, L"甲", 2}});
  page.Select(0);
  const size_t listed = g_SoftDownloadList.size();

  page.PressRowControl(0, 0);  // "SetupSoft"
  EXPECT_EQ(page.RowButtons(0), "..23..") << "pause and delete while it downloads";
  EXPECT_EQ(page.RowButtons(1), "0.....");
  ASSERT_EQ(page.handler->GetRunningDownloads().size(), 1u);
  const RunningDownload entry = page.handler->GetRunningDownloads().front();
  EXPECT_NE(entry.task, 0);
  EXPECT_EQ(entry.rowId, CString(L"id_0_11"));
  EXPECT_EQ(entry.softId, 11);
  EXPECT_EQ(page.Fields(0)->taskId, entry.task);
  const UINT timer = page.handler->GetProgressTimerId();
  EXPECT_NE(timer, 0u);

  ASSERT_EQ(g_SoftDownloadList.size(), listed + 1);
  const SoftDownloadItem& item = g_SoftDownloadList.back();
  EXPECT_TRUE(ListedAs(item, {11, L"慢包.exe", entry.task, L"id_0_11", L"1.0 MB", L"8.0 分",
                              L"skins\\Vandrel\\point\\Score_8.png", L"skins\\icon\\vandrel.png", L"说明 慢包"}));
  EXPECT_TRUE(item.md5.empty() && item.saveFolder.empty() && item.downloadUrl.empty());

  // A tick with progress shows the percentage and sets the row's band.
  ASSERT_NO_FATAL_FAILURE(ExpectPercentShown(page.Row(0), entry.task));
  ExpectPauseAndResume(page.Row(0), entry.task);

  page.PressRowControl(0, 2);  // "DelUpdate"
  EXPECT_EQ(page.RowButtons(0), "0.....") << "back to the action button";
  EXPECT_EQ(page.handler->GetRunningDownloads().size(), 1u) << "a deleted download keeps its entry";
  EXPECT_EQ(g_SoftDownloadList.size(), listed + 1) << "and stays listed";

  // Started again once the engine has let the first go (its temporary file has the same name): a
  // second entry for the same row, and a second record with its own task.
  EXPECT_TRUE(WaitReleased(entry.task));
  page.PressRowControl(0, 0);
  ASSERT_EQ(page.handler->GetRunningDownloads().size(), 2u);
  const int second = page.handler->GetRunningDownloads().back().task;
  EXPECT_NE(second, entry.task);
  ASSERT_EQ(g_SoftDownloadList.size(), listed + 2);
  EXPECT_EQ(g_SoftDownloadList.back().taskHandle, second);
  EXPECT_EQ(page.handler->GetProgressTimerId(), timer) << "one timer for every download";
  EXPECT_EQ(page.handler->GetDownloadStateBySoftId(11), Query(entry.task).state) << "the first entry's";
  EXPECT_EQ(page.handler->GetDownloadStateBySoftId(12), 7);

  ASSERT_NO_FATAL_FAILURE(ExpectInstalledOnFinish(page.Row(0), second, m_folder, L"慢包.exe"));
  EXPECT_EQ(page.handler->GetRunningDownloads().size(), 1u);
  EXPECT_EQ(page.handler->GetRunningDownloads().front().task, entry.task) << "the deleted one stays";

  // "Setup" runs the installer again, found by the name the page builds.
  page.PressRowControl(0, 4);
  ASSERT_EQ(Runs(), 2);
  EXPECT_EQ(RunPath(1), m_folder + L"\\慢包.exe");
  int hadCallback = 0;
  Fake().InstallerRuns(1, nullptr, 0, &hadCallback);
  EXPECT_TRUE(hadCallback);

  // The library ends the install on its own thread; the page reloads on the UI thread.
  page.Send(L"2", MSG_MOUSE_LDOWN);
  const int queries = Fake().QueryCalls();
  ASSERT_TRUE(Fake().CompleteInstall());
  EXPECT_EQ(Fake().QueryCalls(), queries) << "nothing is touched on the library's thread";
  EXPECT_TRUE(testskin::PumpUntil([&] { return Fake().QueryCalls() == queries + 1; }, 5000));
  SoftQuery q{};
  Fake().LastQuery(&q);
  EXPECT_EQ(q.first, 0) << "the first page again";
  EXPECT_EQ(page.RowButtons(0), "0.....");
  EXPECT_EQ(page.RowControl(0, 0)->GetName(), CString(L"Setup")) << "its installer lies in the download folder";
}

TEST_F(TreasuryDownloadTest, TwoFinishingBetweenTicksInstallOnConsecutiveTicksInStartOrder) {
  AddPackage(21, L"甲包", Publish(L"a.exe", 30000));
  AddPackage(22, L"乙包", Publish(L"b.exe", 30000));
  TreasuryPage page;
  page.AddCategories({{1, L"甲", 2}});
  page.Select(0);
  page.PressRowControl(1, 0);
  page.PressRowControl(0, 0);
  ASSERT_EQ(page.handler->GetRunningDownloads().size(), 2u);
  for (const RunningDownload& d : page.handler->GetRunningDownloads()) ASSERT_TRUE(WaitFinished(d.task));

  ASSERT_NO_FATAL_FAILURE(
      ExpectInstalledOnConsecutiveTicks(page.Row(1), page.Row(0), m_folder + L"\\乙包.exe", m_folder + L"\\甲包.exe"));
  EXPECT_TRUE(page.handler->GetRunningDownloads().empty());
  page.Tick();
  EXPECT_EQ(Runs(), 2) << "an empty list installs nothing";
}

TEST_F(TreasuryDownloadTest, ADownloadWhoseRowIsOnAnotherPageWaitsForItsRow) {
  const std::wstring url = Publish(L"paged.exe", 20000);
  for (int i = 0; i < 25; ++i) AddPackage(100 + i, L"包" + std::to_wstring(100 + i), url);
  TreasuryPage page;
  page.AddCategories({{1, L"甲", 25}});
  page.Select(0);
  page.PressRowControl(0, 0);
  ASSERT_EQ(page.handler->GetRunningDownloads().size(), 1u);
  page.Send(L"2", MSG_MOUSE_LDOWN);
  ASSERT_TRUE(WaitFinished(page.handler->GetRunningDownloads().front().task));
  page.Tick();
  page.Tick();
  EXPECT_EQ(Runs(), 0) << "its row is not shown";
  EXPECT_EQ(page.handler->GetRunningDownloads().size(), 1u);
  EXPECT_EQ(page.RowButtons(0), "0.....") << "page 2's first row is untouched";

  page.Send(L"1", MSG_MOUSE_LDOWN);
  EXPECT_EQ(page.Grid()->GetRowRecord(0)->strId, CString(L"id_0_100"));
  page.Tick();
  ASSERT_EQ(Runs(), 1);
  EXPECT_EQ(RunPath(0), m_folder + L"\\包100.exe");
  EXPECT_EQ(page.RowButtons(0), "....4.");
}

TEST_F(TreasuryDownloadTest, AFailedTaskCreationGivesTheActionButtonBack) {
  AddPackage(31, L"无引擎", Publish(L"x.exe", 1000));
  TreasuryPage page;
  page.AddCategories({{1, L"甲", 1}});
  page.Select(0);
  const size_t listed = g_SoftDownloadList.size();
  g_DownManager.Uninit();  // no engine: no task can be made
  page.PressRowControl(0, 0);
  EXPECT_EQ(page.RowButtons(0), "0....5");
  EXPECT_EQ(dynamic_cast<CControlBaseFont*>(page.RowControl(0, 5))->GetTitle(), CString(L"下载失败"));
  EXPECT_TRUE(page.handler->GetRunningDownloads().empty());
  EXPECT_EQ(g_SoftDownloadList.size(), listed);
  EXPECT_EQ(page.handler->GetProgressTimerId(), 0u);
}

TEST_F(TreasuryDownloadTest, OpenLaunchesByThePackageKey) {
  SoftRecord r = MakeRecord(41, L"已装", L"http://127.0.0.1:1/x.exe", 80, 1, L"", 4242);
  Fake().AddPackage(&r);
  Fake().SetState(41, kSoftInstalled);
  TreasuryPage page;
  page.AddCategories({{1, L"甲", 1}});
  page.Select(0);
  ASSERT_EQ(page.RowControl(0, 0)->GetName(), CString(L"OpenSoft"));
  page.PressRowControl(0, 0);
  int key = 0, kind = -1;
  EXPECT_EQ(Fake().Launches(&key, &kind), 1);
  EXPECT_EQ(key, 4242);
  EXPECT_EQ(kind, kLaunchByPackageKey);
}
