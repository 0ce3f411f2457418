// What the pages' download tests share: the real download manager and engine against the
// engine's test server (VANDREL_XLDL_WWW and VANDREL_XLDL_PORT), a fresh download folder for each
// test, files published on the server, the installs the companion library was asked for, and the
// steps of a row's download road that every page shows alike. A test folder builds
// PageDownloads.cpp beside PageFixture.cpp.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "PageFixture.h"
#include "pages/SoftDownloadItem.h"
#include "platform/XlDownload.h"

namespace pagetest {

// The download manager started over the engine beside the test, and a fresh download folder
// named after the running test (after prefix), which Setting.xml names; into folder.
::testing::AssertionResult StartDownloads(const std::wstring& prefix, std::wstring* folder);

// The fixture of a page's download tests: the companion library reset, the downloads started
// into a folder "dl-" and the test's name (no separator at its end), and stopped after the test.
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

// What a record of the global download list says of the download and the row it was started
// from; a null text is not checked.
struct ListedTexts {
  int softId;
  const wchar_t* name;
  int taskHandle;
  const wchar_t* rowId;
  const wchar_t* sizeText;
  const wchar_t* scoreText;
  const wchar_t* scoreImagePath;
  const wchar_t* iconPath;
  const wchar_t* description;
};
// Names every part of the record that differs, with what it holds.
::testing::AssertionResult ListedAs(const SoftDownloadItem& item, const ListedTexts& want);

// Polls, without ticks, until the engine knows the task no more: it has let its temporary file go.
bool WaitReleased(int task);

// Once the task has moved, a tick shows the row's percentage in its status text, beside pause
// and delete. A task that never moves is a fatal failure.
void ExpectPercentShown(const PageRow& row, int task);
// Pause shows start and delete and stops the task; start shows pause and delete again and the
// task goes on.
void ExpectPauseAndResume(const PageRow& row, int task);
// Once the task has finished, a tick (three at the most) asks the library for the one install,
// of the engine's file (fileName) in the download folder, and leaves only "Setup" on the row.
// Fatal when the task does not finish or no install comes.
void ExpectInstalledOnFinish(const PageRow& row, int task, const std::wstring& folder, const std::wstring& fileName);
// Two tasks finished before a tick: the first started is installed on that tick, the second
// waits with its buttons for the next one. Fatal when an install does not come.
void ExpectInstalledOnConsecutiveTicks(const PageRow& first, const PageRow& second, const std::wstring& firstPath,
                                       const std::wstring& secondPath);

}  // namespace pagetest
