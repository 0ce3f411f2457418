// The main window handler's side of the home page's scripts, with stand-ins for the companion
// library and the download engine: the state codes, downloads started by a page (listed once,
// an installer already present, the request handed to the engine, refusals that are logged)
// and opening or installing from the page.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "download/DownManager.h"
#include "pages/DuiHandlerMain.h"
#include "pages/ScriptBridge.h"
#include "platform/OrvLog.h"
#include "src/OtherFun.h"

namespace {

// ---- Stand-ins ----

struct Fake {
  std::map<int, int> softStates;  // software id -> companion state; missing: 8
  std::map<int, int> taskStates;  // task handle -> engine state; missing: left unfilled
  std::map<int, std::wstring> taskFiles;
  // Copied into the answer of a lookup that finds something, with softId overwritten by the id
  // asked for. A test therefore sets only the fields it is about.
  SoftRecord record{};
  bool queryFinds = true;
  // Goes up only when a request is accepted. The first task of a test is therefore 500, which
  // several tests rely on by number.
  XlTaskHandle nextTask = 500;
  // Checked after the request has been recorded, so requests counts attempts, refused ones
  // included, while started shows which tasks were really begun.
  bool refuseTasks = false;
  std::vector<XlTaskRequest> requests;
  std::vector<XlTaskHandle> started;
  std::vector<std::pair<int, int>> launched;
  std::vector<std::wstring> installers;
  int queries = 0;
};
Fake* g_fake = nullptr;

// The entries are matched to the members of ScriptBridgeCalls by position. A call added or moved
// in that struct has to be added or moved here at the same place.
const ScriptBridgeCalls kFakeCalls = {
    [](int softId) {
      // Uses find and not operator[], which would insert 0 for an unlisted package. 0 is a state
      // of its own in these tests (package 9), distinct from not installed.
      auto it = g_fake->softStates.find(softId);
      return it == g_fake->softStates.end() ? static_cast<int>(kSoftNotInstalled) : it->second;
    },
    [](const SoftQuery* query, SoftQueryResult* out) {
      ++g_fake->queries;
      EXPECT_EQ(query->mode, kQueryBySoftId);
      EXPECT_EQ(query->count, 1);
      EXPECT_EQ(query->list, kListCatalogue);
      if (!g_fake->queryFinds) return 0;
      out->count = 1;
      out->total = 1;
      out->records[0] = g_fake->record;
      out->records[0].softId = query->id;
      return 1;
    },
    [](int key, int keyKind) {
      g_fake->launched.push_back({key, keyKind});
      return 1;
    },
    [](const wchar_t* path, int, CompanionDoneCallback done) {
      EXPECT_EQ(done, nullptr);
      g_fake->installers.push_back(path);
      return 1;
    },
    [](XlTaskHandle task, XlTaskStatus* status) {
      auto it = g_fake->taskStates.find(task);
      // Reports success yet writes nothing, so the caller is left with whatever it put into the
      // status beforehand. The test of the unanswered query depends on this, with task handle 0.
      if (it == g_fake->taskStates.end()) return 1;
      status->state = it->second;
      const std::wstring& file = g_fake->taskFiles[task];
      wcsncpy(status->fileName, file.c_str(), _countof(status->fileName) - 1);
      return 1;
    },
    [](const XlTaskRequest* request) -> XlTaskHandle {
      g_fake->requests.push_back(*request);
      if (g_fake->refuseTasks) return 0;
      XlTaskHandle task = g_fake->nextTask++;
      // A new task reads as downloading at once, so a test that starts one can expect page code 3
      // without setting a state itself.
      g_fake->taskStates[task] = XL_STATE_DOWNLOADING;
      return task;
    },
    [](XlTaskHandle task) -> BOOL {
      g_fake->started.push_back(task);
      return TRUE;
    },
};

std::wstring ExeFolder() {
  wchar_t dir[MAX_PATH] = {};
  GetModuleDir(dir);
  return dir;
}

// CREATE_ALWAYS empties a file left by an earlier run, so the content is exactly the given bytes.
// The MD5 comparison would fail on anything left over.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(f);
}

std::string Utf8(const std::wstring& text) { return WideToUtf8String(text.c_str()); }

std::string ReadBytes(const std::wstring& path) {
  // Sharing for writing lets the log be read even while the logger still holds it open. Without it
  // the open would fail and the log would look empty.
  HANDLE f =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // A missing file reads as empty text, so a search for a message simply fails its expectation.
  if (f == INVALID_HANDLE_VALUE) return std::string();
  std::string out(GetFileSize(f, nullptr), '\0');
  DWORD n = 0;
  if (!out.empty()) ReadFile(f, &out[0], static_cast<DWORD>(out.size()), &n, nullptr);
  CloseHandle(f);
  // Cuts the text to the bytes really read, should that be fewer than the size asked for before
  // the read.
  out.resize(n);
  return out;
}

// "abc" (MD5 900150983cd24fb0d6963f7d28e17f72) as a present installer.
constexpr const char* kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is global, and the handler decides by the first record of a package. A record left
    // by another test could answer for this one's package or keep its download from starting.
    g_SoftDownloadList.clear();
    g_fake = &fake;
    before = SetScriptBridgeCalls(&kFakeCalls);
    folder = ExeFolder() + L"\\bridge-downloads";
    CreateDirectoryW(folder.c_str(), nullptr);
    UseFolder(folder + L"\\");
    logPath = ExeFolder() + L"\\log\\bridge.log";
    // Has to come before InitLog: the tests search the whole log, and a message from an earlier
    // test would satisfy a search that should fail.
    DeleteFileW(logPath.c_str());
    char narrow[MAX_PATH] = {};
    WideToMultiByteBuf(logPath.c_str(), narrow, MAX_PATH, CP_ACP);
    InitLog(narrow, "Vandrel", 0);
  }
  void TearDown() override {
    SetScriptBridgeCalls(before);
    g_fake = nullptr;
    g_SoftDownloadList.clear();
  }
  void UseFolder(const std::wstring& downloadFolder) { WriteSettingDownLoadPath(downloadFolder.c_str()); }
  std::string Log() const { return ReadBytes(logPath); }

  // Builds what a page's script hands over: no task handle, and the same text as display name and
  // engine file name. For "calc.exe" both addresses end in calc.exe.
  static SoftDownloadItem Request(int softId, const std::wstring& file, const std::wstring& md5 = L"") {
    SoftDownloadItem item;
    item.softId = softId;
    item.name = file;
    item.downloadUrl = L"http://127.0.0.1:8790/packages/" + file;
    item.secondUrl = L"http://127.0.0.1:8790/mirror/" + file;
    item.md5 = md5;
    item.engineFileName = file;
    return item;
  }
  // Makes a record to put straight into the list, bypassing StartWebDownload and its checks. The
  // handle ties it to a state in taskStates; 0 means no engine task.
  static SoftDownloadItem Listed(int softId, int task) {
    SoftDownloadItem item;
    item.softId = softId;
    item.taskHandle = task;
    return item;
  }

  Fake fake;
  const ScriptBridgeCalls* before = nullptr;
  std::wstring folder, logPath;
  CDuiHandlerMain handler;
};

}  // namespace

TEST_F(Bridge, StateCodeFromInstallStateAndTheFirstListedDownload) {
  // 0 and 16 are install states outside the known ones. Package 9 also has a finished download,
  // and still reads 0: the download list is not consulted for it.
  fake.softStates = {{1, kSoftInstalled}, {2, kSoftUpdatable}, {9, 0}, {10, 16}};
  struct Case {
    const char* what;
    int softId;
    int engineState;  // of the package's first listed task; -1: no download listed
    int code;
  } cases[] = {
      {"installed, whatever is listed", 1, XL_STATE_FAILED, 1},
      {"update available, whatever is listed", 2, XL_STATE_DOWNLOADING, 2},
      {"not installed, nothing listed", 3, -1, 0},
      {"failed", 4, XL_STATE_FAILED, 6},
      {"stopped", 5, XL_STATE_STOPPED, 4},
      {"downloading", 6, XL_STATE_DOWNLOADING, 3},
      {"finished", 7, XL_STATE_FINISHED, 5},
      {"engine state 8", 8, 8, 0},
      {"an install state the table does not know", 9, XL_STATE_FINISHED, 0},
      {"another install state", 10, -1, 0},
      {"winding down reads as stopped, not finished", 11, XL_STATE_STOPPING, 4},
      {"between two runs reads as downloading, not failed", 12, XL_STATE_STARTING, 3},
      {"any other engine state passes unchanged", 13, 7, 7},
  };
  int task = 100;
  for (const Case& c : cases) {
    if (c.engineState < 0) continue;
    // Handles run from 101 over the listed cases only. Package 3 has no download and is skipped,
    // so packages 1, 2 and 4 get 101, 102 and 103.
    g_SoftDownloadList.push_back(Listed(c.softId, ++task));
    fake.taskStates[task] = c.engineState;
  }
  // Reads the codes only once all downloads are listed, so each one has to be found by its package
  // among the others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(handler.GetSoftStateCode(c.softId), c.code);
  }
}

TEST_F(Bridge, StateCodeFollowsTheFirstRecordAndAnUnansweredQueryReadsAsStopped) {
  g_SoftDownloadList.push_back(Listed(5, 0));  // a page's start whose task was not created
  g_SoftDownloadList.push_back(Listed(6, 71));
  g_SoftDownloadList.push_back(Listed(6, 72));
  fake.taskStates = {{71, XL_STATE_FAILED}, {72, XL_STATE_FINISHED}};
  EXPECT_EQ(handler.GetSoftStateCode(6), 6) << "the first record of the package decides";
  EXPECT_EQ(handler.GetSoftStateCode(5), 4) << "a status the engine does not fill keeps state 2";
}

TEST_F(Bridge, FreshDownloadHandsTheEngineTheRequestAndListsTheGridStrings) {
  // 85 is shown as 8.5 points and picks the 81-90 image, so the text and the picture are checked
  // from one value.
  fake.record.score = 85;
  fake.record.size = 1572864;  // 1.5 MiB
  wcscpy(fake.record.iconPath, L"\\icons\\1001.png");
  wcscpy(fake.record.description, L"演示记事本的说明");
  handler.StartWebDownload(Request(1001, L"演示记事本.exe"));

  ASSERT_EQ(fake.requests.size(), 1u);
  const XlTaskRequest& r = fake.requests[0];
  EXPECT_STREQ(r.url, L"http://127.0.0.1:8790/packages/演示记事本.exe");
  EXPECT_STREQ(r.secondUrl, L"http://127.0.0.1:8790/mirror/演示记事本.exe");
  EXPECT_STREQ(r.fileName, L"演示记事本.exe");
  EXPECT_EQ(std::wstring(r.saveDir), folder + L"\\");
  EXPECT_EQ(r.fixed18360, 5);
  EXPECT_EQ(r.fixed18368, 1);
  // The handle the engine returned is the one started, and it is started once.
  EXPECT_EQ(fake.started, std::vector<XlTaskHandle>{500});

  ASSERT_EQ(g_SoftDownloadList.size(), 1u);
  const SoftDownloadItem& item = g_SoftDownloadList.front();
  EXPECT_EQ(item.softId, 1001);
  EXPECT_EQ(item.taskHandle, 500);
  EXPECT_EQ(item.name, L"演示记事本.exe");
  EXPECT_EQ(item.saveFolder, folder + L"\\");
  EXPECT_STREQ(item.iconPath, L"\\icons\\1001.png");
  EXPECT_STREQ(item.sizeText, L"1.5 MB");
  EXPECT_STREQ(item.scoreText, L"8.5 分");
  EXPECT_STREQ(item.description, L"演示记事本的说明");
  EXPECT_STREQ(item.scoreImagePath, L"skins\\Vandrel\\point\\81-90.png");
  // Only records listed by a page carry a row id; one started by a script has none.
  EXPECT_TRUE(item.rowId.IsEmpty());
  EXPECT_EQ(handler.GetSoftStateCode(1001), 3);
}

TEST_F(Bridge, ScoreBandsAndAFailedLookup) {
  struct Case {
    int score;
    const wchar_t* image;
  } cases[] = {{0, L"1-10"},    {9, L"1-10"},     {10, L"11-20"},   {55, L"51-60"},
               {99, L"91-100"}, {100, L"91-100"}, {-15, L"91-100"}, {-5, L"1-10"}};
  // Each score needs a package of its own, since one already listed is not started again and
  // back() would still show the previous score. The images follow division by ten, cut toward
  // zero: 55 gives 5, so 51-60; -5 gives 0, so 1-10. 100 and -15 give 10 and -1 and both land on
  // 91-100.
  int softId = 1;
  for (const Case& c : cases) {
    fake.record.score = c.score;
    handler.StartWebDownload(Request(softId, L"p" + std::to_wstring(softId) + L".exe"));
    ++softId;
    EXPECT_EQ(std::wstring(g_SoftDownloadList.back().scoreImagePath),
              std::wstring(L"skins\\Vandrel\\point\\") + c.image + L".png")
        << c.score;
  }
  // A lookup that finds nothing leaves a zero record; the download starts all the same.
  fake.queryFinds = false;
  handler.StartWebDownload(Request(77, L"p77.exe"));
  const SoftDownloadItem& item = g_SoftDownloadList.back();
  EXPECT_EQ(item.softId, 77);
  EXPECT_NE(item.taskHandle, 0);
  EXPECT_STREQ(item.sizeText, L"0.0 MB");
  EXPECT_STREQ(item.scoreText, L"0.0 分");
  EXPECT_STREQ(item.scoreImagePath, L"skins\\Vandrel\\point\\1-10.png");
  EXPECT_TRUE(item.iconPath.IsEmpty());
}

TEST_F(Bridge, AListedPackageIsNotStartedAgainEvenAfterItFailed) {
  handler.StartWebDownload(Request(1002, L"calc.exe"));
  ASSERT_EQ(g_SoftDownloadList.size(), 1u);
  // 500 is the handle the first start received. The failed record stays in the list, and that
  // alone blocks the second start.
  fake.taskStates[500] = XL_STATE_FAILED;
  handler.StartWebDownload(Request(1002, L"calc.exe"));
  // Listed by a page, not by a script: found all the same.
  SoftDownloadItem fromPage = Listed(1003, 0);
  fromPage.rowId = L"id_0_1003";
  g_SoftDownloadList.push_back(fromPage);
  handler.StartWebDownload(Request(1003, L"viewer.exe"));
  EXPECT_EQ(fake.requests.size(), 1u);
  EXPECT_EQ(fake.started.size(), 1u);
  EXPECT_EQ(g_SoftDownloadList.size(), 2u);
}

TEST_F(Bridge, PresentInstallerWithTheExpectedMd5IsListedWithoutATask) {
  struct Case {
    const char* what;
    std::wstring downloadFolder;  // as stored in Setting.xml
    std::wstring md5;
    bool listedWithoutTask;
  } cases[] = {
      {"lower-case MD5", folder + L"\\", L"900150983cd24fb0d6963f7d28e17f72", true},
      {"upper-case MD5", folder + L"\\", L"900150983CD24FB0D6963F7D28E17F72", true},
      {"folder without a trailing separator", folder, L"900150983cd24fb0d6963f7d28e17f72", true},
      {"a different MD5 downloads", folder + L"\\", L"000150983cd24fb0d6963f7d28e17f72", false},
      {"an MD5 of fewer than 16 characters downloads", folder + L"\\", L"900150983cd24fb", false},
      {"no MD5 downloads", folder + L"\\", L"", false},
  };
  WriteBytes(folder + L"\\present.exe", "abc");
  ASSERT_EQ(std::string(kAbcMd5).size(), 32u);
  int softId = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFolder(c.downloadFolder);
    // Requests add up over the cases, so each case is judged by the difference from this count.
    // The 15-character MD5 is the beginning of the right one: it is turned down for its length,
    // not for a wrong digit.
    const size_t requests = fake.requests.size();
    handler.StartWebDownload(Request(++softId, L"present.exe", c.md5));
    ASSERT_FALSE(g_SoftDownloadList.empty());
    EXPECT_EQ(g_SoftDownloadList.back().softId, softId);
    EXPECT_EQ(g_SoftDownloadList.back().taskHandle == 0, c.listedWithoutTask);
    EXPECT_EQ(fake.requests.size() - requests, c.listedWithoutTask ? 0u : 1u);
    if (c.listedWithoutTask) {
      EXPECT_TRUE(g_SoftDownloadList.back().sizeText.IsEmpty()) << "no grid strings";
    }
  }
  // The present installer reads as downloaded, and the page's second press installs it.
  const int present = 2001;
  EXPECT_EQ(handler.GetSoftStateCode(present), 5);
  handler.ChangeSoftState(present);
  EXPECT_EQ(fake.installers, std::vector<std::wstring>{folder + L"\\present.exe"});

  // A folder of that name is not an installer.
  CreateDirectoryW((folder + L"\\folder.exe").c_str(), nullptr);
  handler.StartWebDownload(Request(2100, L"folder.exe", L"900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_NE(g_SoftDownloadList.back().taskHandle, 0);
  RemoveDirectoryW((folder + L"\\folder.exe").c_str());
  DeleteFileW((folder + L"\\present.exe").c_str());
}

TEST_F(Bridge, RefusedRequestsStartNothingListNothingAndAreLogged) {
  struct Case {
    const char* what;
    SoftDownloadItem item;
    bool engineRefuses;
    const char* logged;
  } cases[] = {
      {"a name with a folder", Request(3001, L"..\\outside.exe"), false, "不是下载目录中的文件"},
      {"a name with a slash", Request(3002, L"sub/inside.exe"), false, "不是下载目录中的文件"},
      {"a drive-relative name", Request(3003, L"C:evil.exe"), false, "不是下载目录中的文件"},
      {"an empty name", Request(3004, L""), false, "不是下载目录中的文件"},
      {"a name the engine refuses", Request(3005, L"CON.exe"), true, "下载组件拒绝了"},
      {"a URL that does not fit the request", Request(3006, L"long.exe"), false, "过长"},
      {"a file name that does not fit the request", Request(3007, std::wstring(520, L'a')), false, "过长"},
  };
  // Relies on the long URL case being sixth in the table. The prefix has 22 characters, so the
  // whole has 2084, one more than the longest accepted below.
  cases[5].item.downloadUrl = L"http://127.0.0.1:8790/" + std::wstring(2084 - 22, L'u');
  ASSERT_EQ(cases[5].item.downloadUrl.size(), 2084u);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.refuseTasks = c.engineRefuses;
    const size_t started = fake.started.size();
    handler.StartWebDownload(c.item);
    EXPECT_TRUE(g_SoftDownloadList.empty());
    EXPECT_EQ(fake.started.size(), started);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    // The log grows over the cases and several share a reason, so the package id ties the message
    // to this case.
    EXPECT_NE(Log().find("网页下载 " + std::to_string(c.item.softId) + " 未开始"), std::string::npos) << Log();
    EXPECT_EQ(handler.GetSoftStateCode(c.item.softId), 0) << "the page can ask again";
  }
  // The longest texts that fit are handed on whole.
  fake.refuseTasks = false;
  // One character less than the refused cases: 519 against 520 for the name, 2083 against 2084 for
  // the URL. Comparing the whole strings afterwards would reveal a cut.
  SoftDownloadItem longest = Request(3010, std::wstring(519, L'b'));
  longest.downloadUrl = L"http://127.0.0.1:8790/" + std::wstring(2083 - 22, L'u');
  handler.StartWebDownload(longest);
  ASSERT_EQ(g_SoftDownloadList.size(), 1u);
  EXPECT_EQ(std::wstring(fake.requests.back().url), longest.downloadUrl);
  EXPECT_EQ(std::wstring(fake.requests.back().fileName), longest.engineFileName);
}

TEST_F(Bridge, ChangeSoftStateOpensInstalledAndInstallsFinishedDownloads) {
  fake.softStates = {{1, kSoftInstalled}, {2, kSoftUpdatable}};
  g_SoftDownloadList.push_back(Listed(3, 31));
  g_SoftDownloadList.push_back(Listed(4, 41));
  g_SoftDownloadList.push_back(Listed(5, 51));
  fake.taskStates = {{31, XL_STATE_FINISHED}, {41, XL_STATE_DOWNLOADING}, {51, XL_STATE_FAILED}};
  fake.taskFiles[31] = L"演示计算器.exe";

  handler.ChangeSoftState(1);
  EXPECT_EQ(fake.launched, (std::vector<std::pair<int, int>>{{1, kLaunchBySoftId}}));
  // None of these may launch or install anything. Package 2 is installed but waiting for an
  // update, and is not opened either; 6 is neither installed nor listed.
  for (int softId : {2, 4, 5, 6}) handler.ChangeSoftState(softId);  // update, downloading, failed, unknown
  EXPECT_EQ(fake.launched.size(), 1u);
  EXPECT_TRUE(fake.installers.empty());

  // The engine's file name inside the download folder, with and without its trailing separator.
  handler.ChangeSoftState(3);
  UseFolder(folder);
  handler.ChangeSoftState(3);
  EXPECT_EQ(fake.installers, (std::vector<std::wstring>{folder + L"\\演示计算器.exe", folder + L"\\演示计算器.exe"}));

  // A path that does not fit is not cut into another one.
  fake.taskFiles[31] = std::wstring(300, L'x') + L".exe";
  handler.ChangeSoftState(3);
  EXPECT_EQ(fake.installers.size(), 2u);
  EXPECT_NE(Log().find("安装 3 未开始"), std::string::npos) << Log();
}

// With the program's own calls and the real engine: names that only the engine knows to be no
// plain file name are refused there, logged, and leave nothing listed.
TEST_F(Bridge, TheEngineItselfRefusesNamesThatAreNotPlain) {
  SetScriptBridgeCalls(nullptr);
  ASSERT_NE(g_DownManager.Init(), 0) << "no xldl.dll beside the test program";
  // None of these contains a slash, backslash or colon, so they pass the handler's own check of
  // the name and reach the engine. The same id serves every round because a refusal leaves nothing
  // listed.
  for (const wchar_t* name : {L"a*b.exe", L"what?.exe", L"CON.exe", L"trailing.exe.", L"tab\tname.exe"}) {
    SCOPED_TRACE(Utf8(name));
    handler.StartWebDownload(Request(4001, name));
    EXPECT_TRUE(g_SoftDownloadList.empty());
    EXPECT_NE(Log().find("下载组件拒绝了"), std::string::npos) << Log();
  }
  // A plain name is taken: the task exists even though nothing answers at its address.
  SoftDownloadItem plain = Request(4002, L"plain.exe");
  plain.downloadUrl = L"http://127.0.0.1:9/plain.exe";
  handler.StartWebDownload(plain);
  ASSERT_EQ(g_SoftDownloadList.size(), 1u);
  EXPECT_NE(g_SoftDownloadList.front().taskHandle, 0);
  g_DownManager.Uninit();
}
