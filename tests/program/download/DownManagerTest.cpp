// The download manager over the real engine, against the engine's test server on loopback:
// task creation and the default save folder, the monitor's clean-up of finished and failed
// tasks, asynchronous deletion, and the manager's edge cases.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>

#include <chrono>
#include <set>

#include "download/DownManager.h"
#include "tests/runtime/xldl/XlTestSupport.h"

using namespace xltest;

// Runs a CDownManager against the loopback server and checks what reaches the disk and what the
// manager reports. The fixture starts a new manager for each test; the test publishes a source
// file, creates tasks on it and polls their state through Query and WaitFor. Polling is needed
// because transfers, the monitor's passes and deletions go on while the test thread runs. Uninit
// comes last, either from the test itself or from TearDown.
Poco::FastMutex g_DownLock;
// Not the manager under test: the fixture uses its own m_manager, and nothing in these tests
// starts this one.
CDownManager g_DownManager;

namespace {

const int kStatusUntouched = 77;  // a preset state no engine reports

class DownManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, yet gtest still runs TearDown, so Uninit must also
    // cope with a manager that was not started.
    ASSERT_FALSE(WwwFolder().empty()) << "VANDREL_XLDL_WWW is not set";
    ASSERT_EQ(m_manager.Init(), 1);
  }
  // The result is ignored because a test may have called Uninit already, in which case this call
  // returns 0.
  void TearDown() override { m_manager.Uninit(); }

  // Returns the written bytes so that a test can compare the download with them. The write is
  // checked with EXPECT because gtest's ASSERT macros do not compile in a function that returns a
  // value.
  std::vector<char> Publish(const std::wstring& name, size_t size, unsigned seed) {
    std::vector<char> data = RandomBytes(size, seed);
    EXPECT_TRUE(WriteWholeFile(WwwFolder() + L"\\" + name, data));
    return data;
  }

  // The task's status, or kStatusUntouched as its state when the engine does not know it.
  XlTaskStatus Query(XlTaskHandle task) {
    XlTaskStatus status;
    XlPrepareTaskStatus(&status);
    // The marker goes in after the structure is prepared, so that preparing cannot overwrite it.
    // If it is still there after the query, the manager wrote no state.
    status.state = kStatusUntouched;
    m_manager.QueryTaskInfo(task, &status);
    return status;
  }

  // Waits for exactly this state, so a state that passes between two polls is missed. Use it for
  // states that last, such as finished or stopped.
  bool WaitState(XlTaskHandle task, int state, int timeoutMs = 60000) {
    return WaitFor([&] { return Query(task).state == state; }, timeoutMs);
  }

  CDownManager m_manager;
};

TEST_F(DownManagerTest, InitTwiceAndUninitTwice) {
  // SetUp has made the first Init, so this one is the second and returns 0 without disturbing the
  // manager, as the download below shows.
  EXPECT_EQ(m_manager.Init(), 0);
  Publish(L"twice.bin", 50000, 1);
  std::wstring folder = FreshFolder(L"m-twice");
  XlTaskHandle task = m_manager.CreateTask((BaseUrl() + L"twice.bin").c_str(), L"twice.bin", folder.c_str());
  ASSERT_NE(task, 0);
  EXPECT_TRUE(WaitState(task, XL_STATE_FINISHED));
  EXPECT_EQ(m_manager.Uninit(), 1);
  EXPECT_EQ(m_manager.Uninit(), 0);
  EXPECT_EQ(m_manager.CreateTask((BaseUrl() + L"twice.bin").c_str(), L"twice.bin", folder.c_str()), 0);
  // A manager that was shut down can be started again; TearDown then ends this second run.
  EXPECT_EQ(m_manager.Init(), 1);
}

TEST_F(DownManagerTest, CreateTaskChecksItsTexts) {
  std::wstring url = BaseUrl() + L"x.bin";
  std::wstring folder = FreshFolder(L"m-texts");
  EXPECT_EQ(m_manager.CreateTask(url.c_str(), nullptr, folder.c_str()), 0);
  EXPECT_EQ(m_manager.CreateTask(nullptr, L"x.bin", folder.c_str()), 0);
  EXPECT_EQ(m_manager.CreateTaskA(nullptr, "x.bin", nullptr), 0);
  EXPECT_EQ(m_manager.CreateTaskA("http://127.0.0.1/x", nullptr, nullptr), 0);
  // The name would lead out of the save folder, so it is refused although its characters would
  // form a usable path.
  EXPECT_EQ(m_manager.CreateTask(url.c_str(), L"..\\x.bin", folder.c_str()), 0);
  // 300 characters in one folder name exceed MAX_PATH (260) on their own, however short the base
  // folder is.
  std::wstring longFolder = folder + L"\\" + std::wstring(300, L'f');
  EXPECT_EQ(m_manager.CreateTask(url.c_str(), L"x.bin", longFolder.c_str()), 0);
  std::wstring longUrl = url + L"?" + std::wstring(2100, L'q');
  EXPECT_EQ(m_manager.CreateTask(longUrl.c_str(), L"x.bin", folder.c_str()), 0);
  EXPECT_FALSE(FileExists(folder + L"\\x.bin"));
}

TEST_F(DownManagerTest, EmptySaveFolderMeansTheDefaultOne) {
  std::vector<char> source = Publish(L"default.bin", 300000, 2);
  std::wstring folder = FreshFolder(L"m-default");
  // The 0 here is no sign of failure, unlike the 0 of Init: the download below does land in this
  // folder.
  EXPECT_EQ(m_manager.SetSaveDir(folder.c_str()), 0);
  XlTaskHandle wide = m_manager.CreateTask((BaseUrl() + L"default.bin").c_str(), L"default.bin", L"");
  ASSERT_NE(wide, 0);
  ASSERT_TRUE(WaitState(wide, XL_STATE_FINISHED));
  std::vector<char> got;
  ASSERT_TRUE(ReadWholeFile(folder + L"\\default.bin", &got));
  EXPECT_TRUE(got == source);

  // Narrow texts in the ANSI code page, and a null folder, the same way.
  const std::wstring base = BaseUrl();
  // Both iterators must come from one string, hence the named base; two calls of BaseUrl() would
  // give iterators into different temporaries. Copying wchar_t to char one by one keeps the text
  // only while it is ASCII.
  std::string narrowUrl(base.begin(), base.end());
  narrowUrl += "default.bin?tag=narrow";
  // The bytes give the expected name only where the ANSI code page is 936. The dot ends the last
  // hex escape; a hex digit in its place would be read as part of it.
  XlTaskHandle narrow = m_manager.CreateTaskA(narrowUrl.c_str(), "\xcf\xc2\xd4\xd8.bin", nullptr);  // "下载.bin"
  ASSERT_NE(narrow, 0);
  ASSERT_TRUE(WaitState(narrow, XL_STATE_FINISHED)) << "state " << Query(narrow).state;
  EXPECT_STREQ(Query(narrow).fileName, L"\u4e0b\u8f7d.bin");
  EXPECT_TRUE(FileExists(folder + L"\\\u4e0b\u8f7d.bin"));

  // Null falls back to the executable's folder.
  EXPECT_EQ(m_manager.SetSaveDirA(nullptr), 0);
  XlTaskHandle exe = m_manager.CreateTask((BaseUrl() + L"default.bin").c_str(), L"m-exe-folder.bin", nullptr);
  ASSERT_NE(exe, 0);
  ASSERT_TRUE(WaitState(exe, XL_STATE_FINISHED));
  // No separator is added, so this ExeFolder must end in a backslash.
  EXPECT_TRUE(FileExists(ExeFolder() + L"m-exe-folder.bin"));
  // This folder is not a fresh one made for the test, so the file has to be removed by hand.
  DeleteFileW((ExeFolder() + L"m-exe-folder.bin").c_str());
}

TEST_F(DownManagerTest, TaskThatCannotStartIsDeletedAtOnce) {
  Publish(L"busy-target.bin", 2 * 1024 * 1024, 3);
  std::wstring folder = FreshFolder(L"m-nostart");
  // The rate parameter has to keep the transfer slow enough that the first task is still running
  // through the checks below.
  std::wstring url = BaseUrl() + L"busy-target.bin?rate=150000&tag=nostart";
  XlTaskHandle running = m_manager.CreateTask(url.c_str(), L"busy-target.bin", folder.c_str());
  ASSERT_NE(running, 0);
  // The engine refuses a second run on the same file while the first one runs.
  EXPECT_EQ(m_manager.CreateTask(url.c_str(), L"busy-target.bin", folder.c_str()), 0);
  // The engine numbers tasks in order: the refused one was the next number, and is gone.
  EXPECT_EQ(Query(running + 1).state, kStatusUntouched);
  EXPECT_EQ(Query(running).state, XL_STATE_DOWNLOADING);
  EXPECT_EQ(m_manager.StopTask(running), 1);
  EXPECT_TRUE(WaitState(running, XL_STATE_STOPPED));
  // A stopped task can be started again under the same handle, and it reports downloading as soon
  // as the call returns.
  EXPECT_EQ(m_manager.StartTask(running), 1);
  EXPECT_EQ(Query(running).state, XL_STATE_DOWNLOADING);
}

TEST_F(DownManagerTest, FinishedTaskStaysQueryableAfterTheMonitorDropsIt) {
  std::vector<char> source = Publish(L"finished.bin", 400000, 4);
  std::wstring folder = FreshFolder(L"m-finished");
  XlTaskHandle task = m_manager.CreateTask((BaseUrl() + L"finished.bin").c_str(), L"finished.bin", folder.c_str());
  ASSERT_NE(task, 0);
  ASSERT_TRUE(WaitState(task, XL_STATE_FINISHED));
  unsigned passes = m_manager.MonitorPasses();
  // Two more passes, not one: the monitor may be in the middle of a pass when the counter is read.
  // With 5 read, reaching 7 means that a whole pass ran after the task had finished.
  ASSERT_TRUE(WaitFor([&] { return m_manager.MonitorPasses() >= passes + 2; }, 10000))
      << "the monitor made " << m_manager.MonitorPasses() - passes << " passes";
  XlTaskStatus status = Query(task);
  EXPECT_EQ(status.state, XL_STATE_FINISHED);
  EXPECT_FLOAT_EQ(status.progress, 1.0f);
  // Deleting a finished task leaves it alone.
  EXPECT_EQ(m_manager.DeleteTaskAsync(task), 1);
  // DeleteTaskAsync returns before the work is done, so its effect can be judged only once no
  // deletion is pending.
  ASSERT_TRUE(WaitFor([&] { return m_manager.PendingDeletions() == 0; }, 10000))
      << m_manager.PendingDeletions() << " deletions still wait";
  EXPECT_EQ(Query(task).state, XL_STATE_FINISHED);
  std::vector<char> got;
  ASSERT_TRUE(ReadWholeFile(folder + L"\\finished.bin", &got));
  EXPECT_TRUE(got == source);
}

TEST_F(DownManagerTest, MonitorDeletesFailedTaskAndItsTemporaryFile) {
  Publish(L"fails.bin", 1536 * 1024, 5);
  std::wstring folder = FreshFolder(L"m-fails");
  // The first connection breaks off after 300000 bytes, then the file is gone (404).
  std::wstring url = BaseUrl() + L"fails.bin?drop=300000&dropcount=1&failafter=1&tag=m-fails";
  XlTaskHandle task = m_manager.CreateTask(url.c_str(), L"fails.bin", folder.c_str());
  ASSERT_NE(task, 0);
  std::wstring temp = folder + L"\\fails.bin.vdpart";
  // The second condition ends the wait if the task fails before a poll sees the temporary file.
  EXPECT_TRUE(WaitFor([&] { return FileExists(temp) || Query(task).state != XL_STATE_DOWNLOADING; }, 20000, 10));
  // The failure itself may be deleted before a poll sees it: what counts is that the task and
  // its files go, soon.
  auto start = std::chrono::steady_clock::now();
  // The wait allows 15 seconds although the limit below is 10, so a slow clean-up can be told from
  // one that does not happen.
  EXPECT_TRUE(WaitFor(
      [&] { return Query(task).state == kStatusUntouched && !FileExists(temp) && !FileExists(temp + L".resume"); },
      15000, 20))
      << "state " << Query(task).state << ", temporary file " << (FileExists(temp) ? "kept" : "gone");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(FileExists(folder + L"\\fails.bin"));
}

TEST_F(DownManagerTest, DeleteWhileDownloading) {
  Publish(L"delete-me.bin", 2 * 1024 * 1024, 6);
  std::wstring folder = FreshFolder(L"m-delete");
  std::wstring url = BaseUrl() + L"delete-me.bin?rate=150000&tag=m-delete";
  XlTaskHandle first = m_manager.CreateTask(url.c_str(), L"delete-me.bin", folder.c_str());
  // The same URL needs a second file name, as the engine refuses two runs on one file.
  XlTaskHandle second = m_manager.CreateTask(url.c_str(), L"delete-me-too.bin", folder.c_str());
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  // Both tasks must have some data first, so that there are temporary files to delete.
  ASSERT_TRUE(WaitFor([&] { return Query(first).progress > 0.05f && Query(second).progress > 0.05f; }));
  // As the pages do it: stop, then delete; two deletions in a row each keep their own task.
  EXPECT_EQ(m_manager.StopTask(first), 1);
  EXPECT_EQ(m_manager.StopTask(second), 1);
  EXPECT_EQ(m_manager.DeleteTaskAsync(first), 1);
  EXPECT_EQ(m_manager.DeleteTaskAsync(second), 1);
  for (const wchar_t* name : {L"delete-me.bin", L"delete-me-too.bin"}) {
    std::wstring temp = folder + L"\\" + name + L".vdpart";
    // Compared as strings, since equal literals need not share an address.
    XlTaskHandle task = std::wstring(name) == L"delete-me.bin" ? first : second;
    EXPECT_TRUE(WaitFor(
        [&] { return Query(task).state == kStatusUntouched && !FileExists(temp) && !FileExists(temp + L".resume"); },
        20000, 100));
    EXPECT_FALSE(FileExists(folder + L"\\" + name));
  }
}

TEST_F(DownManagerTest, UninitStopsRunningTasksAndKeepsWhatTheyHave) {
  Publish(L"uninit.bin", 2 * 1024 * 1024, 7);
  std::wstring folder = FreshFolder(L"m-uninit");
  XlTaskHandle task =
      m_manager.CreateTask((BaseUrl() + L"uninit.bin?rate=150000&tag=m-uninit").c_str(), L"uninit.bin", folder.c_str());
  ASSERT_NE(task, 0);
  ASSERT_TRUE(WaitFor([&] { return Query(task).progress > 0.05f; }));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(m_manager.Uninit(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Unlike a deletion, shutting down leaves the resume file beside the partial data.
  EXPECT_TRUE(FileExists(folder + L"\\uninit.bin.vdpart.resume"));
  EXPECT_EQ(m_manager.QueryTaskInfo(task, nullptr), 0);
}

TEST_F(DownManagerTest, QueryOfATaskTheEngineDoesNotKnowIsAFailure) {
  XlTaskStatus status;
  XlPrepareTaskStatus(&status);
  status.state = kStatusUntouched;
  // No task in this test has this handle, and the failed query must leave the caller's structure
  // as it was. A null structure must give 0 as well.
  EXPECT_EQ(m_manager.QueryTaskInfo(987654, &status), 0);
  EXPECT_EQ(status.state, kStatusUntouched);
  EXPECT_EQ(m_manager.QueryTaskInfo(987654, nullptr), 0);
}

// The ids of the process's threads now.
std::set<DWORD> ThreadsOfThisProcess() {
  std::set<DWORD> ids;
  // A thread snapshot covers the whole system whatever process id is passed, hence the owner check
  // in the loop.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry = {};
  // Thread32First fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  CloseHandle(snapshot);
  return ids;
}

TEST_F(DownManagerTest, DeletionThreadsDoNotOutliveUninit) {
  Publish(L"outlive.bin", 2 * 1024 * 1024, 8);
  std::wstring folder = FreshFolder(L"m-outlive");
  XlTaskHandle task = m_manager.CreateTask((BaseUrl() + L"outlive.bin?rate=150000&tag=m-outlive").c_str(),
                                           L"outlive.bin", folder.c_str());
  ASSERT_NE(task, 0);
  ASSERT_EQ(m_manager.StopTask(task), 1);
  ASSERT_TRUE(WaitState(task, XL_STATE_STOPPED));
  // Taken after the stop has settled and before the deletions, so that the difference between the
  // two snapshots points to the threads the deletions start.
  std::set<DWORD> before = ThreadsOfThisProcess();
  ASSERT_EQ(m_manager.DeleteTaskAsync(task), 1);
  // A second deletion of the same task is accepted too, and Uninit has to wait for both.
  ASSERT_EQ(m_manager.DeleteTaskAsync(task), 1);
  std::set<DWORD> started;
  for (DWORD id : ThreadsOfThisProcess())
    if (!before.count(id)) started.insert(id);
  ASSERT_FALSE(started.empty()) << "no deletion thread seen";
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(m_manager.Uninit(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  for (DWORD id : started) {
    // A thread that has ended may still have an object while someone holds a handle to it, so
    // opening it proves nothing. The zero wait decides: a finished thread is signalled, a running
    // one times out.
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    if (!thread) continue;  // gone
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "thread " << id << " still runs after Uninit";
    CloseHandle(thread);
  }
}

}  // namespace
