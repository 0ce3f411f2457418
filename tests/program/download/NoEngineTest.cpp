// The download manager when xldl.dll is missing from the executable's folder: Init fails,
// every operation reports failure, and nothing hangs.
#include <gtest/gtest.h>

#include <chrono>

#include "download/DownManager.h"

Poco::FastMutex g_DownLock;
CDownManager g_DownManager;

namespace {

TEST(DownManagerWithoutEngine, LoaderThrowsTheLoadError) {
  try {
    CDownWrapper wrapper(L"C:\\no-such-folder\\xldl.dll");
    FAIL() << "loaded a missing library";
  } catch (const wchar_t* error) {
    EXPECT_STREQ(error, L"can not load xldl.dll");
  }
}

TEST(DownManagerWithoutEngine, EveryOperationFails) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(g_DownManager.Uninit(), 0);  // before any Init
  EXPECT_EQ(g_DownManager.SetSaveDir(L"C:\\somewhere"), 0);
  EXPECT_EQ(g_DownManager.Init(), 0);
  EXPECT_EQ(g_DownManager.SetSaveDirA(nullptr), 0);
  EXPECT_EQ(g_DownManager.CreateTask(L"http://127.0.0.1:18801/x.bin", L"x.bin", nullptr), 0);
  EXPECT_EQ(g_DownManager.CreateTaskA("http://127.0.0.1:18801/x.bin", "x.bin", nullptr), 0);
  XlTaskStatus status;
  XlPrepareTaskStatus(&status);
  status.state = 77;
  EXPECT_EQ(g_DownManager.QueryTaskInfo(1, &status), 0);
  EXPECT_EQ(status.state, 77);
  EXPECT_EQ(g_DownManager.StartTask(1), 0);
  EXPECT_EQ(g_DownManager.StopTask(1), 0);
  EXPECT_EQ(g_DownManager.DeleteTaskAsync(1), 1);  // its thread finds no engine and ends
  EXPECT_EQ(g_DownManager.Uninit(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
