// What the pages' download tests share (see PageDownloads.h).
#include "PageDownloads.h"

#include "download/DownManager.h"
#include "tests/runtime/xldl/XlTestSupport.h"

namespace pagetest {

::testing::AssertionResult StartDownloads(const std::wstring& prefix, std::wstring* folder) {
  if (xltest::WwwFolder().empty()) return ::testing::AssertionFailure() << "VANDREL_XLDL_WWW is not set";
  const int started = g_DownManager.Init();
  if (started != 1) return ::testing::AssertionFailure() << "the download manager did not start: " << started;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  *folder = FreshFolder(prefix + CString(info->name()).GetString());
  SetDownloadFolder(*folder);
  return ::testing::AssertionSuccess();
}

void DownloadTest::SetUp() {
  ASSERT_TRUE(Fake().Load()) << "the tests' Vandrel_Fun.dll is not beside the test";
  Fake().Reset();
  ASSERT_TRUE(StartDownloads(L"dl-", &m_folder));
}

void DownloadTest::TearDown() { g_DownManager.Uninit(); }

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

int Runs() { return Fake().InstallerRuns(-1, nullptr, 0, nullptr); }

std::wstring RunPath(int index, int* hadCallback) {
  wchar_t path[MAX_PATH] = {};
  Fake().InstallerRuns(index, path, MAX_PATH, hadCallback);
  return path;
}

}  // namespace pagetest
