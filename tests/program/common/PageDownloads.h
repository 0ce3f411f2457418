// What the pages' download tests share: the real download manager and engine against the
// engine's test server (VANDREL_XLDL_WWW and VANDREL_XLDL_PORT), a fresh download folder for each
// test, files published on the server, and the installs the companion library was asked for.
// A test folder builds PageDownloads.cpp beside PageFixture.cpp.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "PageFixture.h"
#include "platform/XlDownload.h"

namespace pagetest {

// The download manager started over the engine beside the test, and a fresh download folder
// named after the running test (after prefix), which Setting.xml names; into folder.
::testing::AssertionResult StartDownloads(const std::wstring& prefix, std::wstring* folder);

// The fixture of a page's download tests: the companion library reset, the downloads started
// into a folder "dl-" and the test's name, and stopped after the test.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::wstring m_folder;
};

// A file on the test server; a rate makes it a slow download over one connection (no ranges).
std::wstring Publish(const std::wstring& name, size_t size, int rate = 0);
XlTaskStatus Query(int task);
// Polls, without ticks, until the engine has finished the task (a minute at most).
bool WaitFinished(int task);

// The number of installs the library was asked for, and the path of install number index (from
// 0), with whether it came with a completion callback.
int Runs();
std::wstring RunPath(int index, int* hadCallback = nullptr);

}  // namespace pagetest
