// What the pages' download tests share (see PageDownloads.h).
#include "PageDownloads.h"

#include "download/DownManager.h"
#include "tests/runtime/xldl/XlTestSupport.h"
#include "tests/support/HeldTexts.h"

namespace pagetest {

::testing::AssertionResult StartDownloads(const std::wstring& prefix, std::wstring* folder) {
  // Checked before anything is started, because Publish writes its files into this folder.
  if (xltest::WwwFolder().empty()) return ::testing::AssertionFailure() << "VANDREL_XLDL_WWW is not set";
  const int started = g_DownManager.Init();
  if (started != 1) return ::testing::AssertionFailure() << "the download manager did not start: " << started;
  // Set only while a test runs, so this function must be called from a test or its SetUp. Prefix
  // "dl-" in a test named Foo gives the folder name "dl-Foo".
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  *folder = FreshFolder(prefix + CString(info->name()).GetString());
  SetDownloadFolder(*folder);
  return ::testing::AssertionSuccess();
}

void DownloadTest::SetUp() {
  // The assertion leaves SetUp here, before Reset would be called through a null pointer.
  ASSERT_TRUE(Fake().Load()) << "the tests' Vandrel_Fun.dll is not beside the test";
  Fake().Reset();
  ASSERT_TRUE(StartDownloads(L"dl-", &m_folder));
}

// GoogleTest calls this even when SetUp failed, so Uninit can follow an Init that did not succeed.
void DownloadTest::TearDown() { g_DownManager.Uninit(); }

// A failed write is recorded without ending the test, and the address is returned all the same.
// Name "a.exe" with rate 200 gives the base address followed by "a.exe?norange=1&rate=200".
std::wstring Publish(const std::wstring& name, size_t size, int rate) {
  EXPECT_TRUE(xltest::WriteWholeFile(xltest::WwwFolder() + L"\\" + name, xltest::RandomBytes(size, 7)));
  std::wstring url = xltest::BaseUrl() + name;
  if (rate) url += L"?norange=1&rate=" + std::to_wstring(rate);
  return url;
}

XlTaskStatus Query(int task) {
  XlTaskStatus status;
  XlPrepareTaskStatus(&status);
  g_DownManager.QueryTaskInfo(task, &status);
  return status;
}

bool WaitFinished(int task) {
  return WaitWithoutTicks([&] { return Query(task).state == XL_STATE_FINISHED; }, 60000);
}

// Index -1 matches no run, so only the count comes back.
int Runs() { return Fake().InstallerRuns(-1, nullptr, 0, nullptr); }

// An index without a run gives an empty string and leaves hadCallback unset.
std::wstring RunPath(int index, int* hadCallback) {
  wchar_t path[MAX_PATH] = {};
  Fake().InstallerRuns(index, path, MAX_PATH, hadCallback);
  return path;
}

::testing::AssertionResult ListedAs(const SoftDownloadItem& item, const ListedTexts& want) {
  // The wanted texts are handed over as pointers, so these two strings need names to live through
  // the comparison.
  const std::wstring softId = std::to_wstring(want.softId), task = std::to_wstring(want.taskHandle);
  return testcases::HoldsTexts({
      {"softId", std::to_wstring(item.softId), softId.c_str()},
      {"name", item.name, want.name},
      {"taskHandle", std::to_wstring(item.taskHandle), task.c_str()},
      {"rowId", item.rowId.GetString(), want.rowId},
      {"sizeText", item.sizeText.GetString(), want.sizeText},
      {"scoreText", item.scoreText.GetString(), want.scoreText},
      {"scoreImagePath", item.scoreImagePath.GetString(), want.scoreImagePath},
      {"iconPath", item.iconPath.GetString(), want.iconPath},
      {"description", item.description.GetString(), want.description},
  });
}

bool WaitReleased(int task) {
  return WaitWithoutTicks(
      [&] {
        XlTaskStatus status;
        XlPrepareTaskStatus(&status);
        // The mark is set afresh for each poll. A query that knows the task overwrites it, so
        // finding it unchanged means the engine has dropped the task.
        status.state = 77;  // no engine state
        g_DownManager.QueryTaskInfo(task, &status);
        return status.state == 77;
      },
      20000);
}

void ExpectPercentShown(const PageRow& row, int task) {
  ASSERT_TRUE(WaitWithoutTicks([&] { return Query(task).progress > 0.02f; }, 30000))
      << "the download never moved; progress " << Query(task).progress;
  row.tick();
  // One character for each place from 0 to 5, a dot where nothing is shown: here delete (2), pause
  // (3) and the status text (5).
  EXPECT_EQ(row.Buttons(), "..23.5");
  // Read once, so that the bounds and the text are checked against the same number; 7 must show as
  // "7%".
  const int percent = row.percent();
  EXPECT_GT(percent, 0);
  EXPECT_LT(percent, 100);
  CString expected;
  expected.Format(L"%d%%", percent);
  EXPECT_EQ(Title(row.control(5)), expected);
}

void ExpectPauseAndResume(const PageRow& row, int task) {
  row.press(3);  // "PauseUpdate"
  // Checked with no tick in between: the press itself has to change the buttons, while the engine
  // may take longer to stop and is polled.
  EXPECT_EQ(row.Buttons(), ".12..5");
  EXPECT_TRUE(WaitWithoutTicks([&] { return Query(task).state == XL_STATE_STOPPED; }, 10000))
      << "state " << Query(task).state;
  row.press(1);  // "StartUpdate"
  EXPECT_EQ(row.Buttons(), "..23.5");
  // Any state but stopped will do, since a short download may already have finished by the time it
  // is polled.
  EXPECT_TRUE(WaitWithoutTicks([&] { return Query(task).state != XL_STATE_STOPPED; }, 10000))
      << "still stopped after start";
}

void ExpectInstalledOnFinish(const PageRow& row, int task, const std::wstring& folder, const std::wstring& fileName) {
  ASSERT_TRUE(WaitFinished(task)) << "the download did not finish; state " << Query(task).state;
  // Runs counts from the last Reset, so no install may have been asked for earlier in the test;
  // otherwise the loop would end without a tick.
  for (int tick = 0; tick < 3 && Runs() == 0; ++tick) row.tick();
  ASSERT_EQ(Runs(), 1);
  // Built from the engine's own file name, so a file saved under another name fails the next check
  // and not this one.
  EXPECT_EQ(RunPath(0), folder + L"\\" + Query(task).fileName) << "the engine's file in the download folder";
  EXPECT_EQ(std::wstring(Query(task).fileName), fileName);
  EXPECT_TRUE(xltest::FileExists(RunPath(0)));
  EXPECT_EQ(row.Buttons(), "....4.") << "only Setup once it has finished";
  EXPECT_EQ(row.percent(), 0);
}

void ExpectInstalledOnConsecutiveTicks(const PageRow& first, const PageRow& second, const std::wstring& firstPath,
                                       const std::wstring& secondPath) {
  first.tick();
  ASSERT_EQ(Runs(), 1);
  EXPECT_EQ(RunPath(0), firstPath) << "the first started first";
  EXPECT_EQ(first.Buttons(), "....4.");
  // Only places 0 to 4 are compared; whether the status text at place 5 is shown is left open.
  EXPECT_EQ(second.Buttons().substr(0, 5), "..23.") << "the second waits for the next tick";
  second.tick();
  ASSERT_EQ(Runs(), 2);
  EXPECT_EQ(RunPath(1), secondPath);
  EXPECT_EQ(second.Buttons(), "....4.");
}

}  // namespace pagetest
