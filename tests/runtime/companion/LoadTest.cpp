// How the library loads its catalogue: first data from the cached copy or the offline copy,
// then the fresh feed, which replaces the cache only when it is whole and valid. Each case runs
// in a fresh child process of this program (the library loads once per process), against a
// server of this test that can hold back, break or cut the feed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "platform/Companion.h"
#include "tests/runtime/companion/TestHttpServer.h"
#include "tests/runtime/companion/TestSupport.h"

using namespace companion_test;
using namespace std::chrono_literals;

namespace {

// Runs each case as a parent and child pair. The parent puts the cached and offline files beside
// the executable, sets the shared server's answer, passes the site and expected names through
// environment variables, and starts this same program filtered to the child test. The child loads
// the library, checks its flags and package 1's name, and reports through its exit code. In the
// held case the child sets this named event once it has seen the first data, and only then does
// the server send the feed. Afterwards the parent checks the cache file.
const wchar_t kGoEvent[] = L"Local\\VandrelCompanionLoadGo";
// kServed repeats this number as text, so the two must change together.
const int kPort = 18791;
const wchar_t kServed[] = L"http://127.0.0.1:18791";
const wchar_t kNobody[] = L"http://127.0.0.1:18799";  // nothing listens there

// The name goes into the JSON unescaped, so it must hold no quote or backslash. The cache is later
// compared with this text byte for byte.
std::string FeedNamed(const std::string& name) {
  return R"({"format":1,"categories":[{"id":1,"name":"分类"}],"packages":[{"key":1,"id":1,"name":")" + name +
         R"(","categories":[1],"score":50}]})";
}

std::wstring Env(const wchar_t* name) {
  // An unset variable and one too long for the buffer both read as empty: 511 characters fit with
  // their terminator, while 512 make the call return the needed size, 513.
  wchar_t buf[512] = {};
  DWORD n = GetEnvironmentVariableW(name, buf, 512);
  return n > 0 && n < 512 ? buf : L"";
}

// An empty name can mean a failed query or no such package; ok, the query's own return value,
// tells the two apart.
std::wstring NameOfPackage1(const CompanionLibrary& lib, int* ok) {
  SoftQuery q{kQueryBySoftId, 0, 1, kListCatalogue, 1, 0, {}};
  auto r = std::make_unique<SoftQueryResult>();
  *r = SoftQueryResult{};
  *ok = lib.QuerySoftList(&q, r.get());
  return r->count == 1 ? r->records[0].name : L"";
}

enum class Serve { Feed, HoldThenFeed, NotFound, Malformed, CutShort, NotACatalogue };

struct LoadCase {
  const char* name;
  const char* cache;    // cached feed's package name, or null for none
  const char* offline;  // offline copy's package name, or null
  const wchar_t* site;
  Serve serve;
  // Null where the name does not matter; the test then builds the feed with "x".
  const char* fresh;     // the name in the served feed
  const char* expected;  // package 1's name once loading has ended ("" no catalogue)
  // Null means that no cache file may exist after the run.
  const char* cachedAfter;
};

// gtest calls this to print the parameter; without it a failure would show the struct's raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// One server for all cases (a port is not always free again at once after a close); each case
// sets what it answers.
std::mutex g_answerLock;
std::function<HttpAnswer(const std::string&)> g_answer;

// The server starts at the first call, which only the parent makes, so a child never tries to bind
// the port its parent holds.
TestHttpServer& Server() {
  static TestHttpServer server(kPort, [](const std::string& path) {
    std::function<HttpAnswer(const std::string&)> answer;
    {
      // Only the copy is made under the lock. The answer itself may wait up to 30 seconds, and the
      // parent must still be able to change g_answer meanwhile.
      std::lock_guard<std::mutex> lock(g_answerLock);
      answer = g_answer;
    }
    return answer ? answer(path) : HttpAnswer{404, "{}", -1};
  });
  return server;
}

}  // namespace

// Runs inside the child process only (see LoadingCases).
TEST(CompanionLoadChild, DISABLED_Run) {
  const CompanionLibrary& lib = CompanionLibrary::Get();
  ASSERT_TRUE(lib.IsLoaded());
  EXPECT_EQ(lib.GetLoadFlags(), 0);
  ASSERT_EQ(lib.InitCompanion(Env(L"COMPANION_CHILD_SITE").c_str()), 1);
  // Set only for the held case; the other cases go straight to the wait for the end.
  std::wstring first = Env(L"COMPANION_CHILD_FIRST");
  int ok = 0;
  if (!first.empty()) {
    // The server holds the fresh feed back: first data is there, loading not finished.
    ASSERT_TRUE(WaitFor([&] { return (lib.GetLoadFlags() & kLoadFirstData) != 0; }, 30s));
    // Equality, not a bit test: the finished flag must still be clear while the server holds the
    // feed.
    EXPECT_EQ(lib.GetLoadFlags(), kLoadFirstData);
    EXPECT_EQ(NameOfPackage1(lib, &ok), first);
    HANDLE go = OpenEventW(EVENT_MODIFY_STATE, FALSE, kGoEvent);
    ASSERT_TRUE(go);
    SetEvent(go);
    CloseHandle(go);
  }
  ASSERT_TRUE(WaitFor([&] { return (lib.GetLoadFlags() & kLoadFinished) != 0; }, 60s));
  // Both flags are expected even when there was no data at all.
  EXPECT_EQ(lib.GetLoadFlags(), kLoadFirstData | kLoadFinished);
  std::wstring expected = Env(L"COMPANION_CHILD_EXPECT");
  EXPECT_EQ(NameOfPackage1(lib, &ok), expected);
  // With no catalogue the query itself must return 0, not succeed with an empty list.
  EXPECT_EQ(ok, expected.empty() ? 0 : 1);
}

class LoadingCases : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadingCases, FirstDataThenFreshFeedKeepingTheLastGoodCopy) {
  const LoadCase& c = GetParam();
  const std::wstring dir = ExeFolder();
  const std::wstring cacheFile = dir + L"\\cache\\catalogue.json";
  CreateDirectoryW((dir + L"\\cache").c_str(), nullptr);
  // All cases share one folder, so copies left by an earlier case must go before this one writes
  // its own.
  DeleteFileW(cacheFile.c_str());
  DeleteFileW((dir + L"\\catalogue.json").c_str());
  if (c.cache) {
    ASSERT_TRUE(WriteFileBytes(cacheFile, FeedNamed(c.cache)));
  }
  if (c.offline) {
    ASSERT_TRUE(WriteFileBytes(dir + L"\\catalogue.json", FeedNamed(c.offline)));
  }

  // Manual reset: once the child has set it, every further request passes too. It must exist
  // before the child starts, because the child only opens it.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, kGoEvent);
  ASSERT_TRUE(go);
  const std::string fresh = FeedNamed(c.fresh ? c.fresh : "x");
  auto answer = [&](const std::string&) {
    HttpAnswer a;
    switch (c.serve) {
      case Serve::HoldThenFeed:
        // After 30 seconds the feed is sent anyway, so a child that fails early cannot block the
        // server thread for good.
        WaitForSingleObject(go, 30000);
        a.body = fresh;
        break;
      case Serve::Feed:
        a.body = fresh;
        break;
      case Serve::NotFound:
        a.status = 404;
        a.body = "{}";
        break;
      case Serve::Malformed:
        // The declared length matches this half, so the transfer is complete and only the JSON is
        // broken.
        a.body = fresh.substr(0, fresh.size() / 2);
        break;
      case Serve::CutShort:
        a.body = fresh.substr(0, fresh.size() / 2);
        // Claims the full size but sends half, so the length shows the loss.
        a.declaredLength = static_cast<long>(fresh.size());
        break;
      case Serve::NotACatalogue:
        a.body = R"({"categories":[]})";
        break;
    }
    return a;
  };
  {
    std::lock_guard<std::mutex> lock(g_answerLock);
    g_answer = answer;
  }
  ASSERT_TRUE(Server().Listening());

  SetEnvironmentVariableW(L"COMPANION_CHILD_SITE", c.site);
  // Removes the value an earlier case may have set, since the child inherits this process's
  // environment.
  SetEnvironmentVariableW(L"COMPANION_CHILD_FIRST", nullptr);
  auto wide = [](const char* s) {
    // With length -1 the count includes the terminator, which the resize drops: "离线软件" gives n = 5
    // and a string of 4.
    int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    w.resize(n - 1);
    return w;
  };
  // The held case needs an offline name and no cached one, because the offline copy is what the
  // child must see first.
  if (c.serve == Serve::HoldThenFeed) SetEnvironmentVariableW(L"COMPANION_CHILD_FIRST", wide(c.offline).c_str());
  SetEnvironmentVariableW(L"COMPANION_CHILD_EXPECT", *c.expected ? wide(c.expected).c_str() : nullptr);

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The child test carries the DISABLED_ prefix so that ordinary runs skip it; the second switch
  // lets it run here.
  std::wstring cmd =
      std::wstring(L"\"") + self + L"\" --gtest_filter=CompanionLoadChild.DISABLED_Run --gtest_also_run_disabled_tests";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  // The command line is passed as a writable buffer because CreateProcessW may modify it.
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi));
  // Longer than the child's own waits of 30 and 60 seconds together, so a slow load fails in the
  // child with its own message.
  DWORD waited = WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  {
    std::lock_guard<std::mutex> lock(g_answerLock);
    g_answer = nullptr;
  }
  CloseHandle(go);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the child did not end";
  EXPECT_EQ(code, 0u) << c.name << ": see the child's output above";

  std::string cached = ReadFileBytes(cacheFile);
  if (c.cachedAfter) {
    // An exact match: a fresh feed must be cached as served, and a rejected one must leave the old
    // bytes untouched.
    EXPECT_EQ(cached, FeedNamed(c.cachedAfter)) << c.name;
  } else {
    EXPECT_FALSE(FileExists(cacheFile)) << c.name;
  }
  EXPECT_FALSE(FileExists(cacheFile + L".part")) << c.name;
}

// The cases using kNobody name a Serve value only to fill the field; their requests never reach
// the server.
INSTANTIATE_TEST_SUITE_P(Feeds, LoadingCases,
                         testing::Values(LoadCase{"offline copy first, then the fresh feed", nullptr, "离线软件",
                                                  kServed, Serve::HoldThenFeed, "在线软件", "在线软件", "在线软件"},
                                         LoadCase{"the cache wins over the offline copy", "缓存软件", "离线软件",
                                                  kServed, Serve::NotFound, nullptr, "缓存软件", "缓存软件"},
                                         LoadCase{"a fresh feed replaces the cache", "缓存软件", nullptr, kServed,
                                                  Serve::Feed, "在线软件", "在线软件", "在线软件"},
                                         LoadCase{"a malformed feed keeps the cache", "缓存软件", "离线软件", kServed,
                                                  Serve::Malformed, "在线软件", "缓存软件", "缓存软件"},
                                         LoadCase{"a feed cut short keeps the cache", "缓存软件", nullptr, kServed,
                                                  Serve::CutShort, "在线软件", "缓存软件", "缓存软件"},
                                         LoadCase{"JSON that is no catalogue keeps the cache", "缓存软件", nullptr,
                                                  kServed, Serve::NotACatalogue, nullptr, "缓存软件", "缓存软件"},
                                         LoadCase{"an unreachable site leaves the offline copy", nullptr, "离线软件",
                                                  kNobody, Serve::Feed, nullptr, "离线软件", nullptr},
                                         LoadCase{"nothing at all: loading still ends", nullptr, nullptr, kNobody,
                                                  Serve::Feed, nullptr, "", nullptr}),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                           // gtest allows only letters, digits and underscores in these names, so
                           // the index stands in for the case's sentence: case0, case1 and so on.
                           return "case" + std::to_string(info.index);
                         });
