// The update page's download road over the real download manager and engine, against the
// engine's test server: the row's buttons in each state, the percentage for the fractions that
// matter, pause, resume and delete, the install when a download ends (with the engine's file
// name), "Setup", two downloads ending between ticks, a refill during a download, and the
// global download list. Timer ticks are given by hand, and nothing pumps messages meanwhile, so
// each tick is one poll.
#include <gtest/gtest.h>

#include "PageDownloads.h"
#include "TestSkin.h"
#include "UpdateFixture.h"
#include "download/DownManager.h"
#include "pages/RowDownloads.h"
#include "pages/SoftDownloadItem.h"
#include "pages/UpdateTreeRows.h"
#include "src/OtherFun.h"

using namespace pagetest;
using namespace update;

class UpdateDownloadTest : public DownloadTest {};

TEST_F(UpdateDownloadTest, ButtonsPercentPauseResumeDeleteAndFinish) {
  AddUpdate(MakeUpdate(11, L"慢包", Publish(L"slow.exe", 600000, 100000), 0, 87));
  AddUpdate(MakeUpdate(12, L"别的", Publish(L"other.exe", 1000), 4));
  UpdatePage page;
  page.Fill();
  const std::wstring row = L"id_0_11";
  const size_t listed = g_SoftDownloadList.size();

  page.PressRowControl(row, 0);  // "OneUpdateSoft"
  EXPECT_EQ(page.RowButtons(row), "..23..") << "pause and delete while it downloads";
  EXPECT_EQ(page.RowButtons(L"id_1_12"), "0.....");
  ASSERT_EQ(page.handler->GetRunningDownloads().size(), 1u);
  const auto entry = page.handler->GetRunningDownloads().front();
  EXPECT_NE(entry.task, 0);
  EXPECT_EQ(entry.nodeId, CString(row.c_str()));
  EXPECT_EQ(page.Node(row)->taskId, entry.task);
  const UINT timer = page.handler->GetProgressTimerId();
  EXPECT_NE(timer, 0u);

  ASSERT_EQ(g_SoftDownloadList.size(), listed + 1);
  EXPECT_TRUE(ListedAs(g_SoftDownloadList.back(),
                       {11, L"慢包.exe", entry.task, row.c_str(), L"1.0 MB", L"8.7 分",
                        L"skins\\Vandrel\\point\\81-90.png", L"skins\\icon\\vandrel.png", L"说明 慢包"}));

  // A tick with progress shows the percentage and sets the row's fill.
  ASSERT_NO_FATAL_FAILURE(ExpectPercentShown(page.Row(row), entry.task));
  ExpectPauseAndResume(page.Row(row), entry.task);

  page.PressRowControl(row, 2);  // "DelUpdate"
  EXPECT_EQ(page.RowButtons(row), "0.....") << "back to the one-key button";
  EXPECT_TRUE(page.handler->GetRunningDownloads().empty()) << "a deleted task is polled no more";
  EXPECT_EQ(g_SoftDownloadList.size(), listed + 1) << "it stays in the download list";

  // Started again once the engine has let the first go (its temporary file has the same name).
  EXPECT_TRUE(WaitReleased(entry.task));
  page.PressRowControl(row, 0);
  ASSERT_EQ(page.handler->GetRunningDownloads().size(), 1u);
  const int second = page.handler->GetRunningDownloads().back().task;
  EXPECT_NE(second, entry.task);
  EXPECT_EQ(g_SoftDownloadList.back().taskHandle, second);
  EXPECT_EQ(page.handler->GetProgressTimerId(), timer) << "one timer for every download";

  // Inside the download folder, which has no separator at its end.
  ASSERT_NO_FATAL_FAILURE(ExpectInstalledOnFinish(page.Row(row), second, m_folder, L"慢包.exe"));
  EXPECT_TRUE(page.handler->GetRunningDownloads().empty());

  // "Setup" runs the installer again, found by the name the page builds; no completion callback.
  page.PressRowControl(row, 4);
  ASSERT_EQ(Runs(), 2);
  EXPECT_EQ(RunPath(1), m_folder + L"\\慢包.exe");
  int hadCallback = 1;
  Fake().InstallerRuns(1, nullptr, 0, &hadCallback);
  EXPECT_FALSE(hadCallback);
  // Without the installer "Setup" does nothing.
  ASSERT_TRUE(DeleteFileW(RunPath(1).c_str()));
  page.PressRowControl(row, 4);
  EXPECT_EQ(Runs(), 2);
}

TEST(UpdateDownloadPercent, FractionsAtTheEdges) {
  struct Case {
    double fraction;
    int percent;
  };
  const Case cases[] = {{0.0, 0}, {0.004, 0}, {0.01, 1}, {0.5, 50}, {0.999, 99}, {1.0, 100}, {1.7, 100}, {-0.2, 0}};
  for (const Case& c : cases) EXPECT_EQ(DownloadPercent(c.fraction), c.percent) << c.fraction;
}

TEST_F(UpdateDownloadTest, TwoFinishingBetweenTicksInstallOnConsecutiveTicksInStartOrder) {
  AddUpdate(MakeUpdate(21, L"甲包", Publish(L"a.exe", 30000)));
  AddUpdate(MakeUpdate(22, L"乙包", Publish(L"b.exe", 30000), 4));
  UpdatePage page;
  page.Fill();
  page.PressRowControl(L"id_1_22", 0);
  page.PressRowControl(L"id_0_21", 0);
  ASSERT_EQ(page.handler->GetRunningDownloads().size(), 2u);
  for (const auto& d : page.handler->GetRunningDownloads()) ASSERT_TRUE(WaitFinished(d.task));

  ASSERT_NO_FATAL_FAILURE(ExpectInstalledOnConsecutiveTicks(page.Row(L"id_1_22"), page.Row(L"id_0_21"),
                                                            m_folder + L"\\乙包.exe", m_folder + L"\\甲包.exe"));
  EXPECT_TRUE(page.handler->GetRunningDownloads().empty());
  page.Tick();
  EXPECT_EQ(Runs(), 2) << "an empty list installs nothing";
}

TEST_F(UpdateDownloadTest, ARefillDuringADownloadFindsTheRowAgainById) {
  const std::wstring url = Publish(L"refill.exe", 20000);
  AddUpdate(MakeUpdate(31, L"重填", url));
  UpdatePage page;
  page.Fill();
  page.PressRowControl(L"id_0_31", 0);
  ASSERT_EQ(page.handler->GetRunningDownloads().size(), 1u);
  const int task = page.handler->GetRunningDownloads().front().task;

  // The list without the package: the entry waits; with it again (same index and id): it is found.
  Fake().Reset();
  page.Fill();
  ASSERT_TRUE(WaitFinished(task));
  page.Tick();
  EXPECT_EQ(Runs(), 0) << "its row is not in the tree";
  EXPECT_EQ(page.handler->GetRunningDownloads().size(), 1u);
  AddUpdate(MakeUpdate(31, L"重填", url));
  page.Fill();
  EXPECT_EQ(page.RowButtons(L"id_0_31"), "0.....") << "a rebuilt row starts fresh";
  page.Tick();
  ASSERT_EQ(Runs(), 1);
  EXPECT_EQ(RunPath(0), m_folder + L"\\重填.exe");
  EXPECT_EQ(page.RowButtons(L"id_0_31"), "....4.");
}

TEST_F(UpdateDownloadTest, AFailedTaskCreationGivesTheOneKeyButtonBack) {
  AddUpdate(MakeUpdate(41, L"无引擎", Publish(L"x.exe", 1000)));
  UpdatePage page;
  page.Fill();
  const size_t listed = g_SoftDownloadList.size();
  g_DownManager.Uninit();  // no engine: no task can be made
  page.PressRowControl(L"id_0_41", 0);
  EXPECT_EQ(page.RowButtons(L"id_0_41"), "0....5");
  EXPECT_EQ(Title(page.RowControl(L"id_0_41", 5)), CString(L"下载失败"));
  EXPECT_TRUE(page.handler->GetRunningDownloads().empty());
  EXPECT_EQ(g_SoftDownloadList.size(), listed);
  EXPECT_EQ(page.handler->GetProgressTimerId(), 0u);
}

TEST_F(UpdateDownloadTest, ADownloadFolderEndingInASeparatorGetsNoSecond) {
  SetDownloadFolder(m_folder + L"\\");
  AddUpdate(MakeUpdate(51, L"斜杠", Publish(L"sep.exe", 2000)));
  UpdatePage page;
  page.Fill();
  page.PressRowControl(L"id_0_51", 0);
  ASSERT_EQ(page.handler->GetRunningDownloads().size(), 1u);
  ASSERT_TRUE(WaitFinished(page.handler->GetRunningDownloads().front().task));
  page.Tick();
  ASSERT_EQ(Runs(), 1);
  EXPECT_EQ(RunPath(0), m_folder + L"\\斜杠.exe");
}
