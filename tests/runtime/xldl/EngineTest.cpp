// The download engine under Wine against the test server on loopback: complete downloads,
// pause and resume, resume across an unload, servers without ranges, changed files, dropped
// connections, HTTP errors, and refusal of hostile requests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "download/DownWrapper.h"
#include "tests/runtime/xldl/XlTestSupport.h"

using namespace xltest;

namespace {

// Loads xldl.dll through a CDownWrapper before a test and shuts it down afterwards, so that tests
// share no engine and no tasks. A typical test publishes random bytes in the server's folder,
// creates a task from a URL, folder and name, starts it, polls its state and compares the finished
// file with the published bytes. The tag in a URL keys the server's counters and range lists,
// which show what was really asked for. The rate in a URL keeps a transfer running long enough to
// be stopped, unloaded or raced. Load and Unload must alternate, since m_engine holds one engine
// at a time.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WwwFolder().empty()) << "VANDREL_XLDL_WWW is not set";
    Load();
  }
  void TearDown() override { Unload(); }

  void Load() {
    m_engine = std::make_unique<CDownWrapper>((ExeFolder() + L"xldl.dll").c_str());
    ASSERT_TRUE(m_engine->XL_Init());
  }
  void Unload() {
    // TearDown runs even when SetUp failed before Load, and then there is no engine to shut down.
    if (!m_engine) return;
    // The shutdown call goes through the wrapper, so it has to come before the wrapper is
    // destroyed.
    m_engine->XL_UnInit();
    m_engine.reset();
  }

  // Puts a file of random bytes on the server.
  std::vector<char> Publish(const std::wstring& name, size_t size, unsigned seed) {
    std::vector<char> data = RandomBytes(size, seed);
    // Helpers that return a value use EXPECT, because googletest's ASSERT macros can only return
    // from a void function. A failure here is recorded and the test goes on.
    EXPECT_TRUE(WriteWholeFile(WwwFolder() + L"\\" + name, data));
    return data;
  }

  // Builds a request and returns the engine's handle, where 0 means the request was refused. The
  // refusal tests rely on that 0 coming back unchecked.
  XlTaskHandle Create(const std::wstring& url, const std::wstring& folder, const std::wstring& name) {
    XlTaskRequest request;
    XlPrepareTaskRequest(&request);
    // The count leaves out the last element, which stays as XlPrepareTaskRequest set it. A longer
    // text is cut instead of running over the field, so tests of unterminated fields have to fill
    // the request themselves.
    wcsncpy(request.url, url.c_str(), _countof(request.url) - 1);
    wcsncpy(request.fileName, name.c_str(), _countof(request.fileName) - 1);
    wcsncpy(request.saveDir, folder.c_str(), _countof(request.saveDir) - 1);
    return m_engine->XL_CreateTask(&request);
  }

  XlTaskStatus Query(XlTaskHandle task) {
    XlTaskStatus status;
    XlPrepareTaskStatus(&status);
    // The result is ignored: for a handle the engine does not know, the caller gets the record as
    // XlPrepareTaskStatus left it.
    m_engine->XL_QueryTaskInfoEx(task, &status);
    return status;
  }

  // Waits for exactly this state. A task that fails while FINISHED is awaited is not noticed
  // early; the wait then lasts its whole timeout, one minute by default.
  bool WaitState(XlTaskHandle task, int state, int timeoutMs = 60000) {
    return WaitFor([&] { return Query(task).state == state; }, timeoutMs);
  }

  // Downloads url into folder\name to the end; the file's bytes.
  std::vector<char> DownloadAll(const std::wstring& url, const std::wstring& folder, const std::wstring& name) {
    XlTaskHandle task = Create(url, folder, name);
    EXPECT_NE(task, 0);
    EXPECT_TRUE(m_engine->XL_StartTask(task));
    // The message is evaluated only when the check fails, so it shows the state in which the task
    // was left after the wait.
    EXPECT_TRUE(WaitState(task, XL_STATE_FINISHED)) << "state " << Query(task).state;
    std::vector<char> data;
    EXPECT_TRUE(ReadWholeFile(folder + L"\\" + name, &data));
    return data;
  }

  // Null before Load and after Unload; Unload tests this to know whether there is anything to shut
  // down.
  std::unique_ptr<CDownWrapper> m_engine;
};

TEST_F(EngineTest, DownloadsExactBytesWithSeveralConnections) {
  // The query ends in "&" when it is not empty, because the tag is appended straight after it.
  // minConnections is a lower bound on the most connections the server saw at once for the tag.
  struct Case {
    const wchar_t* name;
    size_t size;
    const wchar_t* query;
    int64_t minConnections;
  };
  // At 1 MB/s a single connection would need about 3.1 seconds for multi.bin, enough time for
  // three to be open together. fast.bin is nearly as large but has no rate, so only one connection
  // can be demanded of it. The odd byte counts make the last piece end off any round boundary, and
  // empty.bin has no bytes at all yet must still produce a file.
  const Case cases[] = {
      // Sent at 1 MB/s per connection, so that the connections overlap whatever the load.
      {L"multi.bin", 3 * 1024 * 1024 + 12345, L"rate=1000000&", 3},
      {L"fast.bin", 3 * 1024 * 1024 + 1, L"", 1},
      {L"small.bin", 70000, L"", 1},
      {L"empty.bin", 0, L"", 1},
      {L"plain.bin", 2 * 1024 * 1024 + 7, L"norange=1&", 1},
      {L"noetag.bin", 1024 * 1024 + 1, L"noetag=1&", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "file " << std::string(c.name, c.name + wcslen(c.name)));
    // The size serves as the seed too, so files of different sizes also differ in content.
    std::vector<char> source = Publish(c.name, c.size, static_cast<unsigned>(c.size));
    std::wstring folder = FreshFolder(std::wstring(L"complete-") + c.name);
    // One tag for each file keeps the server's counters of the cases apart.
    std::wstring tag = std::wstring(L"complete-") + c.name;
    std::vector<char> got = DownloadAll(BaseUrl() + c.name + L"?" + c.query + L"tag=" + tag, folder, c.name);
    EXPECT_TRUE(got == source) << "sizes " << got.size() << " / " << source.size();
    // A finished download leaves neither its temporary file nor its resume file beside the target.
    EXPECT_FALSE(FileExists(folder + L"\\" + c.name + L".vdpart"));
    EXPECT_FALSE(FileExists(folder + L"\\" + c.name + L".vdpart.resume"));
    EXPECT_GE(ServerCounter(tag, "max_active"), c.minConnections);
    // Without ranges a second connection could only fetch the same bytes from the start again, so
    // here the count must be exactly one and not merely at least one.
    if (std::wstring(c.query).find(L"norange") != std::wstring::npos) {
      EXPECT_EQ(ServerCounter(tag, "max_active"), 1);
    }
  }
}

TEST_F(EngineTest, StatusNamesFileAndProgress) {
  Publish(L"status.bin", 1024 * 1024, 7);
  std::wstring folder = FreshFolder(L"status");
  // At 200000 bytes a second one connection needs about five seconds for the 1 MiB, which leaves
  // time to see a progress between 5% and 100%.
  XlTaskHandle task = Create(BaseUrl() + L"status.bin?rate=200000&tag=status", folder, L"status.bin");
  ASSERT_NE(task, 0);
  XlTaskStatus created = Query(task);
  // A task that was created but never started reports the same state as a paused one, and already
  // knows its file name.
  EXPECT_EQ(created.state, XL_STATE_STOPPED);
  EXPECT_STREQ(created.fileName, L"status.bin");
  ASSERT_TRUE(m_engine->XL_StartTask(task));
  // Checked without waiting: the state must have changed by the time XL_StartTask returns.
  EXPECT_EQ(Query(task).state, XL_STATE_DOWNLOADING);
  EXPECT_TRUE(WaitFor([&] { return Query(task).progress > 0.05f; }));
  float progress = Query(task).progress;
  EXPECT_LT(progress, 1.0f);
  ASSERT_TRUE(WaitState(task, XL_STATE_FINISHED));
  EXPECT_FLOAT_EQ(Query(task).progress, 1.0f);
}

TEST_F(EngineTest, PauseAndResumeFetchesOnlyWhatIsMissing) {
  const size_t size = 2 * 1024 * 1024;
  std::vector<char> source = Publish(L"pause.bin", size, 11);
  std::wstring folder = FreshFolder(L"pause");
  std::wstring url = BaseUrl() + L"pause.bin?rate=150000&tag=pause";
  XlTaskHandle task = Create(url, folder, L"pause.bin");
  ASSERT_TRUE(m_engine->XL_StartTask(task));
  // Stopping at 30% makes sure that there are finished ranges to keep and missing ones to fetch.
  ASSERT_TRUE(WaitFor([&] { return Query(task).progress > 0.3f; }));
  ASSERT_TRUE(m_engine->XL_StopTask(task));
  // The stop is only a request; the files may be examined once the state has settled.
  ASSERT_TRUE(WaitState(task, XL_STATE_STOPPED));
  float progress = Query(task).progress;
  // The bound lies below the 30% at which the stop was asked for, so a small step back while the
  // run ends is accepted.
  EXPECT_GT(progress, 0.25f);
  EXPECT_LT(progress, 1.0f);
  EXPECT_TRUE(FileExists(folder + L"\\pause.bin.vdpart"));
  EXPECT_TRUE(FileExists(folder + L"\\pause.bin.vdpart.resume"));
  EXPECT_FALSE(FileExists(folder + L"\\pause.bin"));
  // Read before the restart, because the resume file is gone once the download finishes.
  auto done = ResumeDoneRanges(folder + L"\\pause.bin.vdpart.resume");
  ASSERT_FALSE(done.empty());
  // The server's list for this tag goes on growing, so its present length marks where the requests
  // of the second run begin.
  size_t rangesBefore = ServerRanges(L"pause").size();

  ASSERT_TRUE(m_engine->XL_StartTask(task));
  ASSERT_TRUE(WaitState(task, XL_STATE_FINISHED));
  std::vector<char> got;
  ASSERT_TRUE(ReadWholeFile(folder + L"\\pause.bin", &got));
  EXPECT_TRUE(got == source);
  // The second run asks only for what the first did not have.
  auto ranges = ServerRanges(L"pause");
  // Without this check, a second run that asked the server for nothing would pass the next one
  // trivially.
  EXPECT_GT(ranges.size(), rangesBefore);
  EXPECT_FALSE(RefetchedDoneBytes(ranges, rangesBefore, done));
}

TEST_F(EngineTest, ResumesAfterTheEngineIsUnloadedAndLoadedAgain) {
  const size_t size = 2 * 1024 * 1024 + 99;
  std::vector<char> source = Publish(L"reload.bin", size, 12);
  // Stopped before the unload, and unloaded while running: both resume where they were.
  for (bool stopFirst : {true, false}) {
    SCOPED_TRACE(stopFirst ? "stopped, then unloaded" : "unloaded while running");
    std::wstring folder = FreshFolder(L"reload");
    // Each round has its own tag, so the ranges asked for in the first do not count in the second.
    std::wstring tag = stopFirst ? L"reload-stopped" : L"reload-running";
    std::wstring url = BaseUrl() + L"reload.bin?rate=150000&tag=" + tag;
    XlTaskHandle task = Create(url, folder, L"reload.bin");
    ASSERT_TRUE(m_engine->XL_StartTask(task));
    ASSERT_TRUE(WaitFor([&] { return Query(task).progress > 0.3f; }));
    if (stopFirst) {
      ASSERT_TRUE(m_engine->XL_StopTask(task));
      ASSERT_TRUE(WaitState(task, XL_STATE_STOPPED));
    }
    // In the second round the task is still downloading here. What the resume file holds after
    // this call is all that the next engine can go by.
    Unload();
    auto done = ResumeDoneRanges(folder + L"\\reload.bin.vdpart.resume");
    EXPECT_FALSE(done.empty());
    size_t rangesBefore = ServerRanges(tag).size();
    Load();
    // The old handle belonged to the unloaded engine. The new task finds the earlier data only
    // through the same URL, folder and name.
    XlTaskHandle again = Create(url, folder, L"reload.bin");
    ASSERT_NE(again, 0);
    ASSERT_TRUE(m_engine->XL_StartTask(again));
    ASSERT_TRUE(WaitState(again, XL_STATE_FINISHED));
    std::vector<char> got;
    ASSERT_TRUE(ReadWholeFile(folder + L"\\reload.bin", &got));
    EXPECT_TRUE(got == source);
    EXPECT_FALSE(RefetchedDoneBytes(ServerRanges(tag), rangesBefore, done));
  }
}

TEST_F(EngineTest, ChangedFileOnTheServerRestartsFromZero) {
  struct Case {
    const wchar_t* name;
    const wchar_t* query;
  };
  // With an ETag the change shows in If-Range; without one, in the date of Last-Modified.
  const Case cases[] = {{L"changed.bin", L""}, {L"changed-noetag.bin", L"noetag=1&"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "query " << std::string(c.query, c.query + wcslen(c.query)));
    const size_t size = 1024 * 1024 + 5;
    Publish(c.name, size, 21);
    std::wstring folder = FreshFolder(c.name);
    std::wstring url = BaseUrl() + c.name + L"?" + c.query + L"rate=150000&tag=" + c.name;
    XlTaskHandle task = Create(url, folder, c.name);
    ASSERT_TRUE(m_engine->XL_StartTask(task));
    // A fifth of the old content is on disk by now; a resume that kept it would end with a mixture
    // of both versions.
    ASSERT_TRUE(WaitFor([&] { return Query(task).progress > 0.2f; }));
    ASSERT_TRUE(m_engine->XL_StopTask(task));
    ASSERT_TRUE(WaitState(task, XL_STATE_STOPPED));
    Sleep(1100);  // a new Last-Modified second
    // The new content has the same length and only another seed, so the size cannot give the
    // change away; the validators must.
    std::vector<char> changed = Publish(c.name, size, 22);
    ASSERT_TRUE(m_engine->XL_StartTask(task));
    ASSERT_TRUE(WaitState(task, XL_STATE_FINISHED));
    std::vector<char> got;
    ASSERT_TRUE(ReadWholeFile(folder + L"\\" + c.name, &got));
    EXPECT_TRUE(got == changed);
  }
}

TEST_F(EngineTest, DroppedConnectionsEndByteIdentical) {
  struct Case {
    const wchar_t* name;
    const wchar_t* query;
  };
  // The cases differ in what can be saved after a break. With ranges, a new connection can ask for
  // the rest; with norange=1, it can only be sent the file from its first byte again. busy.bin
  // tests refusals at the start instead of breaks in the middle.
  const Case cases[] = {
      {L"drop.bin", L"drop=300000&dropcount=3&"},
      {L"drop-every.bin", L"drop=200000&"},  // every connection drops: ranges still finish it
      {L"drop-norange.bin", L"norange=1&drop=500000&dropcount=1&"},
      {L"busy.bin", L"failfirst=2&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "query " << std::string(c.query, c.query + wcslen(c.query)));
    std::vector<char> source = Publish(c.name, 1536 * 1024, 31);
    std::wstring folder = FreshFolder(c.name);
    std::vector<char> got = DownloadAll(BaseUrl() + c.name + L"?" + c.query + L"tag=" + c.name, folder, c.name);
    EXPECT_TRUE(got == source) << "sizes " << got.size() << " / " << source.size();
  }
}

TEST_F(EngineTest, HttpErrorsFailTheTask) {
  struct Case {
    const wchar_t* path;
    int timeoutMs;
  };
  // The first two must fail within five seconds, so they cannot go through the long retries that
  // the 503 is given a minute for.
  const Case cases[] = {
      {L"missing.bin?tag=missing", 5000},
      {L"status.bin?status=403&tag=forbidden", 5000},
      {L"status.bin?status=503&tag=always-busy", 60000},  // retries run out
  };
  // The file has to exist, so that the 403 and 503 come from the query and not from a missing
  // file.
  Publish(L"status.bin", 1000, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.path, c.path + wcslen(c.path)));
    std::wstring folder = FreshFolder(L"errors");
    XlTaskHandle task = Create(BaseUrl() + c.path, folder, L"error.bin");
    ASSERT_NE(task, 0);
    ASSERT_TRUE(m_engine->XL_StartTask(task));
    EXPECT_TRUE(WaitState(task, XL_STATE_FAILED, c.timeoutMs)) << "state " << Query(task).state;
    // The body of an error reply must not end up under the target's name.
    EXPECT_FALSE(FileExists(folder + L"\\error.bin"));
  }
}

TEST_F(EngineTest, HostileRequestsAreRefused) {
  std::wstring folder = FreshFolder(L"hostile");
  // Besides separators and parent folders, the list has names that Windows treats specially: a
  // colon selects a drive or a stream, device names count in either case and with an extension,
  // and trailing dots or spaces are dropped, so the file would get another name than the one asked
  // for.
  const wchar_t* names[] = {L"",       L".",       L"..",   L"..\\evil.exe", L"a/b.exe", L"C:evil.exe",
                            L"CON",    L"nul.txt", L"com1", L"LPT9.log",     L"a*b",     L"what?",
                            L"trail.", L"space ",  L"a|b",  L"tab\there",    L"x>y"};
  for (const wchar_t* name : names) {
    EXPECT_EQ(Create(BaseUrl() + L"x.bin", folder, name), 0) << "accepted a bad name";
  }
  // Two other schemes, two URLs without a host, an empty text and an unescaped space.
  const wchar_t* urls[] = {L"file:///c:/windows/win.ini", L"ftp://127.0.0.1/x", L"http://", L"http:///x", L"",
                           L"http://127.0.0.1/a b"};
  for (const wchar_t* url : urls) {
    EXPECT_EQ(Create(url, folder, L"ok.bin"), 0) << "accepted a bad URL";
  }
  // Texts that fill their whole field have no terminator inside it.
  XlTaskRequest request;
  XlPrepareTaskRequest(&request);
  std::wstring base = BaseUrl() + L"x.bin";
  wcscpy(request.url, base.c_str());
  wcscpy(request.saveDir, folder.c_str());
  wmemset(request.fileName, L'a', _countof(request.fileName));
  EXPECT_EQ(m_engine->XL_CreateTask(&request), 0);
  // The name is made valid again before the folder is spoiled, so each refusal has a single cause.
  wcscpy(request.fileName, L"ok.bin");
  wmemset(request.saveDir, L'd', _countof(request.saveDir));
  EXPECT_EQ(m_engine->XL_CreateTask(&request), 0);
  wcscpy(request.saveDir, folder.c_str());
  EXPECT_EQ(m_engine->XL_CreateTask(nullptr), 0);
  // The same record, with both fields restored, is accepted. That shows the refusals above came
  // from the fields and not from the rest of the request.
  XlTaskHandle fine = m_engine->XL_CreateTask(&request);
  EXPECT_NE(fine, 0);
  EXPECT_TRUE(m_engine->XL_DeleteTask(fine));
  // Settings that would end a header line, or smuggle one in, are refused.
  EXPECT_FALSE(m_engine->XL_SetUserAgent(L"agent\r\nX-Injected: 1"));
  EXPECT_FALSE(m_engine->XL_SetUserAgent(L""));
  EXPECT_FALSE(m_engine->XL_SetProxy(L"127.0.0.1:1 bad"));
  EXPECT_TRUE(m_engine->XL_SetUserAgent(L"Vandrel test agent"));
  EXPECT_TRUE(m_engine->XL_SetProxy(nullptr));  // the system's settings
  // A very long name that fits its field is fine as a request.
  EXPECT_NE(Create(BaseUrl() + L"x.bin", folder, std::wstring(200, L'n') + L".exe"), 0);
}

TEST_F(EngineTest, UnknownHandlesLeaveTheRecordUntouched) {
  XlTaskStatus status;
  XlPrepareTaskStatus(&status);
  // A value set beforehand: had a failed query written a state, the 77 would be gone.
  status.state = 77;
  EXPECT_FALSE(m_engine->XL_QueryTaskInfoEx(12345, &status));
  EXPECT_EQ(status.state, 77);
  EXPECT_FALSE(m_engine->XL_StartTask(12345));
  EXPECT_FALSE(m_engine->XL_StopTask(12345));
  EXPECT_FALSE(m_engine->XL_DeleteTask(12345));
  EXPECT_FALSE(m_engine->XL_QueryTaskInfoEx(1, nullptr));
}

TEST_F(EngineTest, TempFileDeletionAndSharedTargets) {
  Publish(L"shared.bin", 2 * 1024 * 1024, 41);
  std::wstring folder = FreshFolder(L"shared");
  std::wstring url = BaseUrl() + L"shared.bin?rate=150000&tag=shared";
  XlTaskHandle first = Create(url, folder, L"shared.bin");
  // Two tasks may name one target; the conflict is decided when the second is started, not when it
  // is created.
  XlTaskHandle second = Create(url, folder, L"shared.bin");
  ASSERT_TRUE(m_engine->XL_StartTask(first));
  // One temporary file cannot take two runs at once.
  EXPECT_FALSE(m_engine->XL_StartTask(second));
  ASSERT_TRUE(WaitFor([&] { return Query(first).progress > 0.1f; }));

  // The URL stays unset, since a temporary file is found by folder and name alone.
  XlTaskRequest request;
  XlPrepareTaskRequest(&request);
  wcscpy(request.fileName, L"shared.bin");
  wcscpy(request.saveDir, folder.c_str());
  EXPECT_FALSE(m_engine->XL_DelTempFile(&request)) << "deleted the file of a running task";
  EXPECT_TRUE(FileExists(folder + L"\\shared.bin.vdpart"));

  ASSERT_TRUE(m_engine->XL_StopTask(first));
  ASSERT_TRUE(WaitState(first, XL_STATE_STOPPED));
  EXPECT_TRUE(m_engine->XL_DelTempFile(&request));
  EXPECT_FALSE(FileExists(folder + L"\\shared.bin.vdpart"));
  EXPECT_FALSE(FileExists(folder + L"\\shared.bin.vdpart.resume"));
  // Deletion has to refuse a name that leaves the folder, just as creation does.
  wcscpy(request.fileName, L"..\\shared.bin");
  EXPECT_FALSE(m_engine->XL_DelTempFile(&request));
}

TEST_F(EngineTest, DeletingARunningTaskForgetsIt) {
  Publish(L"deleted.bin", 2 * 1024 * 1024, 51);
  std::wstring folder = FreshFolder(L"deleted");
  XlTaskHandle task = Create(BaseUrl() + L"deleted.bin?rate=150000&tag=deleted", folder, L"deleted.bin");
  ASSERT_TRUE(m_engine->XL_StartTask(task));
  ASSERT_TRUE(WaitFor([&] { return Query(task).progress > 0.1f; }));
  // The handle becomes unknown at once, although the run behind it may still hold the temporary
  // file for a while.
  EXPECT_TRUE(m_engine->XL_DeleteTask(task));
  XlTaskStatus status;
  XlPrepareTaskStatus(&status);
  EXPECT_FALSE(m_engine->XL_QueryTaskInfoEx(task, &status));
  // Its run ends shortly; then its temporary file can go.
  XlTaskRequest request;
  XlPrepareTaskRequest(&request);
  wcscpy(request.fileName, L"deleted.bin");
  wcscpy(request.saveDir, folder.c_str());
  // The deletion is refused while the run is ending, so it is tried again until it succeeds or 30
  // seconds have passed.
  EXPECT_TRUE(WaitFor([&] { return m_engine->XL_DelTempFile(&request) != FALSE; }, 30000, 200));
  EXPECT_FALSE(FileExists(folder + L"\\deleted.bin"));
}

TEST_F(EngineTest, SpeedLimitSlowsDownloadsAndSizeIsAsked) {
  Publish(L"limited.bin", 1024 * 1024, 61);
  LONGLONG size = 0;
  ASSERT_TRUE(m_engine->XL_GetFileSizeWithUrl((BaseUrl() + L"limited.bin?tag=size").c_str(), &size));
  EXPECT_EQ(size, 1024 * 1024);
  EXPECT_FALSE(m_engine->XL_GetFileSizeWithUrl((BaseUrl() + L"nothing.bin").c_str(), &size));

  // At this limit the 1 MiB file takes about a second; the 600 ms demanded below leave room for a
  // burst at the start.
  ASSERT_TRUE(m_engine->XL_SetSpeedLimit(1024));  // 1 MiB/s
  std::wstring folder = FreshFolder(L"limited");
  auto start = std::chrono::steady_clock::now();
  DownloadAll(BaseUrl() + L"limited.bin?tag=limited", folder, L"limited.bin");
  auto took = std::chrono::steady_clock::now() - start;
  m_engine->XL_SetSpeedLimit(0);
  // A lower bound only: a loaded machine makes it slower, never faster.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 600);
}

}  // namespace

TEST_F(EngineTest, TwoTasksOnOneTargetStartedAtOnceRunOneAtATime) {
  Publish(L"race.bin", 2 * 1024 * 1024, 61);
  std::wstring folder = FreshFolder(L"race");
  // At this rate one connection would need about 21 seconds, so the first run is still going when
  // the second start is tried.
  std::wstring url = BaseUrl() + L"race.bin?rate=100000&tag=race";
  int bothRan = 0;
  // The overlap of two starts depends on thread timing, so a single round would prove little.
  for (int round = 0; round < 40; ++round) {
    XlTaskHandle tasks[2] = {Create(url, folder, L"race.bin"), Create(url, folder, L"race.bin")};
    ASSERT_NE(tasks[0], 0);
    ASSERT_NE(tasks[1], 0);
    // The two flags form a gate: each thread reports that it is ready and then spins until go is
    // set, which brings both calls to XL_StartTask as close together as possible.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    bool started[2] = {false, false};
    std::vector<std::thread> starters;
    for (int i = 0; i < 2; ++i)
      starters.emplace_back([&, i] {
        ++ready;
        while (!go) std::this_thread::yield();
        // Each thread writes only its own element, and the array is read after both are joined, so
        // it needs no lock.
        started[i] = m_engine->XL_StartTask(tasks[i]);
      });
    while (ready < 2) std::this_thread::yield();
    go = true;
    for (auto& t : starters) t.join();
    // One start must win. Two tasks that each refused because of the other would also be wrong.
    EXPECT_TRUE(started[0] || started[1]) << "round " << round;
    if (started[0] && started[1]) ++bothRan;
    // Both are stopped whichever of them started; the result for the other one does not matter.
    for (XlTaskHandle task : tasks) m_engine->XL_StopTask(task);
    for (XlTaskHandle task : tasks)
      ASSERT_TRUE(WaitFor([&] {
        // The next round uses the same target, so no run of this one may still be active when it
        // begins.
        return Query(task).state != XL_STATE_STOPPING && Query(task).state != XL_STATE_DOWNLOADING;
      })) << "state "
          << Query(task).state;
    for (XlTaskHandle task : tasks) m_engine->XL_DeleteTask(task);
  }
  EXPECT_EQ(bothRan, 0) << "rounds in which both runs started on one temporary file";
}
