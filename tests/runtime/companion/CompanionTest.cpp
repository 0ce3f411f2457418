// Vandrel_Fun.dll as the program uses it, through the resolver, against the reference site
// served on loopback (started by the test fixture): queries, categories, install states from
// registry entries, a real demo installer installed, opened and uninstalled, a refused
// installer, and the suggestion form.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Companion.h"
#include "tests/runtime/companion/TestSupport.h"

using namespace companion_test;
using namespace std::chrono_literals;

namespace {

// The set-up runs once, in whichever test calls this first, and waits up to 60 seconds for the
// load to finish. When it fails, later calls report the failure again but still return the
// library, since EXPECT does not stop a test.
const CompanionLibrary& Lib() {
  static bool ready = [] {
    const CompanionLibrary& lib = CompanionLibrary::Get();
    if (!lib.IsLoaded()) return false;
    // Start as a first run does: no cache and no icons beside the executable.
    DeleteFileW((ExeFolder() + L"\\cache\\catalogue.json").c_str());
    // Old icons have to go before InitCompanion is called: left in place, they would satisfy the
    // load test's check of the icon file without anything having been fetched.
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((ExeFolder() + L"\\icons\\*.png").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        DeleteFileW((ExeFolder() + L"\\icons\\" + fd.cFileName).c_str());
      } while (FindNextFileW(find, &fd));
      FindClose(find);
    }
    lib.InitCompanion(L"http://127.0.0.1:" COMPANION_TEST_PORT);
    return WaitFor([&] { return (lib.GetLoadFlags() & kLoadFinished) != 0; }, 60s);
  }();
  EXPECT_TRUE(ready) << "the library did not load the site's feed";
  return CompanionLibrary::Get();
}

struct Query {
  std::unique_ptr<SoftQueryResult> result = std::make_unique<SoftQueryResult>();
  int ok = 0;
  std::vector<int> ids() const {
    std::vector<int> out;
    for (int i = 0; i < result->count; ++i) out.push_back(result->records[i].softId);
    return out;
  }
};

// What id means depends on mode: a soft id for kQueryBySoftId, a category id for kQueryByCategory;
// keyword searches pass 0. first counts records, not pages. A keyword longer than 259 characters
// is cut, as the 260 given to lstrcpynW includes the terminator.
Query Ask(int mode, int first, int count, int list, int id, int sort, const wchar_t* keyword = L"") {
  SoftQuery q{};
  q.mode = mode;
  q.first = first;
  q.count = count;
  q.list = list;
  q.id = id;
  q.sort = sort;
  lstrcpynW(q.keyword, keyword, 260);
  Query r;
  *r.result = SoftQueryResult{};
  r.ok = Lib().QuerySoftList(&q, r.result.get());
  return r;
}

// For kCategoriesInstalled the call also reads the registry afresh, so tests make it after adding
// uninstall entries and before listing the installed programs.
std::unique_ptr<SoftCategoryList> Categories(int kind) {
  auto list = std::make_unique<SoftCategoryList>();
  *list = SoftCategoryList{};
  Lib().GetCategoryList(kind, 0, 0, list.get());
  return list;
}

// The pointer leads into the caller's list and is good only as long as that list lives. The second
// bound keeps the loop inside the array should count be larger than its capacity.
const SoftCategory* FindCategory(const SoftCategoryList& list, int id) {
  for (uint32_t i = 0; i < list.count && i < kMaxCategories; ++i)
    if (list.categories[i].id == id) return &list.categories[i];
  return nullptr;
}

// The library writes into this function's buffer: q.count tells it how many records there is room
// for, and it sets r.count to the number filled in, to which the vector is then cut. Asking for 2
// of many gives 2.
std::vector<InstalledSoftRecord> Installed(int category, int count) {
  std::vector<InstalledSoftRecord> records(count);
  SoftQuery q{};
  q.mode = kQueryByCategory;
  q.count = count;
  q.list = kListInstalled;
  q.id = category;
  q.sort = kSortByScore;
  InstalledListResult r{0, records.data()};
  Lib().QueryInstalledList(&q, &r);
  records.resize(r.count);
  return records;
}

// Counts the installers and uninstallers that have ended. It is atomic so that the callback may
// come on another thread while a test polls it. Tests set it to 0 or note its value before they
// start something.
std::atomic<int> g_done{0};
int __cdecl OnDone(int) {
  ++g_done;
  return 0;
}

// Closes the message box whose text holds the words; false when none came up in time.
bool CloseMessageBox(const std::wstring& words) {
  // #32770 is the window class of message boxes. A box whose text does not match is looked at
  // again until the 30 seconds are over. OK is posted to the last box found even if the words
  // never matched, so a wrong message fails the test but does not stay open into the next one.
  HWND box = nullptr;
  bool seen = WaitFor(
      [&] {
        box = FindWindowWithText(L"#32770", L"Vandrel");
        return box && MessageBoxText(box).find(words) != std::wstring::npos;
      },
      30s);
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  return seen;
}

// This is the site's folder on disk, not its address: tests take installers from it and read back
// what the server wrote, without a request.
std::wstring SiteFile(const std::string& rel) { return WinePath(COMPANION_TEST_SITE "/" + rel); }

}  // namespace

TEST(CompanionLoad, FeedIsReadWithItsIcons) {
  EXPECT_EQ(Lib().GetLoadFlags(), kLoadFirstData | kLoadFinished);
  Query r = Ask(kQueryBySoftId, 0, 1, kListCatalogue, 1004, 0);
  ASSERT_EQ(r.ok, 1);
  ASSERT_EQ(r.result->count, 1);
  const SoftRecord& rec = r.result->records[0];
  EXPECT_STREQ(rec.name, L"演示播放器");
  EXPECT_STREQ(rec.downloadUrl, L"http://127.0.0.1:" COMPANION_TEST_PORT L"/packages/VandrelPlayer-1.0.0.exe");
  EXPECT_STREQ(rec.iconPath, L"\\icons\\1004.png");
  EXPECT_EQ(rec.packageKey, 4);
  EXPECT_EQ(rec.score, 88);
  EXPECT_GT(rec.size, 1000);
  // The icon was fetched into the executable's folder, where the pages look for it.
  EXPECT_TRUE(FileExists(ExeFolder() + rec.iconPath));
  EXPECT_TRUE(FileExists(ExeFolder() + L"\\cache\\catalogue.json"));
  EXPECT_EQ(Ask(kQueryBySoftId, 0, 1, kListCatalogue, 99999, 0).result->count, 0);
}

TEST(CompanionQueries, CategoryPagesTotalsAndSorts) {
  auto cats = Categories(kCategoriesCatalogue);
  ASSERT_GE(cats->count, 8u);
  const SoftCategory* system = FindCategory(*cats, 3);
  ASSERT_TRUE(system);
  EXPECT_STREQ(system->name, L"系统工具");
  ASSERT_GT(system->packageCount, 200);

  for (int sort : {kSortByScore, kSortByName, kSortByReleaseDate}) {
    std::vector<SoftRecord> all;
    std::set<int> ids;
    // Rounded up: 205 packages would make (205 + 19) / 20 = 11 pages, the last holding 205 - 200 =
    // 5. The query takes the offset of a page's first record, so page 3 starts at 40.
    const int pages = (system->packageCount + 19) / 20;
    for (int page = 1; page <= pages; ++page) {
      Query r = Ask(kQueryByCategory, (page - 1) * 20, 20, kListCatalogue, 3, sort);
      ASSERT_EQ(r.ok, 1);
      EXPECT_EQ(r.result->total, system->packageCount);
      EXPECT_EQ(r.result->count, page < pages ? 20 : system->packageCount - (pages - 1) * 20) << page;
      for (int i = 0; i < r.result->count; ++i) {
        all.push_back(r.result->records[i]);
        ids.insert(r.result->records[i].softId);
      }
    }
    // As many different ids as packages means that none was repeated on two pages or lost between
    // them, as would happen if equal scores or names changed places from one query to the next.
    EXPECT_EQ(ids.size(), static_cast<size_t>(system->packageCount)) << "sort " << sort;
    for (size_t i = 1; i < all.size(); ++i) {
      if (sort == kSortByScore) {
        EXPECT_GE(all[i - 1].score, all[i].score);
      } else if (sort == kSortByName) {
        // CompareStringW gives 1 for less, 2 for equal (CSTR_EQUAL) and 3 for greater, so a result
        // of at most CSTR_EQUAL means that the two names stand in order for the user's locale,
        // case ignored.
        EXPECT_LE(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, all[i - 1].name, -1, all[i].name, -1),
                  CSTR_EQUAL)
            << i;
      }
    }
  }
  // Past the end: no records, the total still told; at most 50 however many are asked for.
  Query past = Ask(kQueryByCategory, 10000, 20, kListCatalogue, 3, kSortByScore);
  EXPECT_EQ(past.result->count, 0);
  EXPECT_EQ(past.result->total, system->packageCount);
  EXPECT_EQ(Ask(kQueryByCategory, 0, 500, kListCatalogue, 3, kSortByScore).result->count, 50);
  EXPECT_EQ(Ask(kQueryByCategory, 0, 20, kListCatalogue, 777, 1).result->total, 0);
}

TEST(CompanionQueries, ReleaseDateSortIsNewestFirst) {
  Query r = Ask(kQueryByCategory, 0, 50, kListCatalogue, 9, kSortByReleaseDate);
  // The two packages of category 9 come in opposite orders by date and by score, so a sort value
  // that was ignored would fail one of these two checks.
  EXPECT_EQ(r.ids(), (std::vector<int>{1008, 1007}));
  EXPECT_EQ(Ask(kQueryByCategory, 0, 50, kListCatalogue, 9, kSortByScore).ids(), (std::vector<int>{1007, 1008}));
}

TEST(CompanionQueries, KeywordSearchChineseAndCaseInsensitive) {
  Query r = Ask(kQueryByKeyword, 0, 20, kListCatalogue, 0, 0, L"演示");
  ASSERT_EQ(r.ok, 1);
  std::vector<int> ids = r.ids();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008}));
  EXPECT_EQ(r.result->total, 8);

  Query upper = Ask(kQueryByKeyword, 0, 20, kListCatalogue, 0, 0, L"CHAT");
  Query lower = Ask(kQueryByKeyword, 0, 20, kListCatalogue, 0, 0, L"chat");
  EXPECT_GT(upper.result->total, 0);
  EXPECT_EQ(upper.result->total, lower.result->total);
  EXPECT_EQ(upper.ids(), lower.ids());

  Query paged = Ask(kQueryByKeyword, 20, 20, kListCatalogue, 0, 0, L"工具");
  EXPECT_GT(paged.result->total, 20);
  EXPECT_EQ(Ask(kQueryByKeyword, 0, 20, kListCatalogue, 0, 0, L"   ").result->total, 0);
  EXPECT_EQ(Ask(kQueryByKeyword, 0, 20, kListCatalogue, 0, 0, L"没有这个软件").result->total, 0);
}

TEST(CompanionStates, RegistryEntriesGiveStatesUpdatesAndInstalledLists) {
  // Older versions of two demo packages and a program outside the catalogue.
  UninstallEntry calc(L"VandrelDemo.Calc", L"演示计算器", L"1.0.0");
  UninstallEntry viewer(L"VandrelDemo.Viewer", L"演示看图", L"2.0.0");
  UninstallEntry player(L"VandrelDemo.Player", L"演示播放器", L"1.0.0");
  UninstallEntry outside(L"VandrelTest.Outside", L"测试外部程序", L"5.0");
  auto kind4 = Categories(kCategoriesInstalled);  // reads the registry again
  ASSERT_GE(kind4->count, 10u);
  // Entry 0 of this kind stands for all installed programs. The machine may have programs of its
  // own registered, so the count is checked to be at least the four entries made above, not
  // exactly four.
  EXPECT_EQ(kind4->categories[0].id, kAllInstalledCategoryId);
  EXPECT_GE(kind4->categories[0].installedCount, 4);

  EXPECT_EQ(Lib().GetSoftState(1002), kSoftUpdatable);
  EXPECT_EQ(Lib().GetSoftState(1003), kSoftUpdatable);
  EXPECT_EQ(Lib().GetSoftState(1004), kSoftInstalled);
  EXPECT_EQ(Lib().GetSoftState(1008), kSoftInstalled);  // the old version is the installed one
  EXPECT_EQ(Lib().GetSoftState(1006), kSoftNotInstalled);
  EXPECT_EQ(Lib().GetSoftState(424242), kSoftNotInstalled);

  auto updates = std::make_unique<SoftUpdateResult>();
  *updates = SoftUpdateResult{};
  SoftQuery q{kQueryUpdates, 0, 50, kListUpdates, 0, kSortByScore, {}};
  Lib().QueryUpdateList(&q, updates.get());
  std::vector<std::pair<int, int>> got;
  // Just the eight demo packages are compared, as other programs on the machine may have updates
  // in the catalogue too.
  for (int i = 0; i < updates->count; ++i) {
    const SoftUpdateRecord& u = updates->records[i];
    if (u.soft.softId >= 1001 && u.soft.softId <= 1008) got.emplace_back(u.soft.softId, u.soft.flags);
  }
  std::sort(got.begin(), got.end());
  // The viewer's update is a beta; the calculator's an official release.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1002, 0}, {1003, kUpdateFlagBeta}}));
  for (int i = 0; i < updates->count; ++i) {
    if (updates->records[i].soft.softId == 1003) {
      EXPECT_NE(std::wstring(updates->records[i].whatsNew), L"");
    }
  }

  // The system tools' installed list and kind 4's count for that category agree.
  const SoftCategory* system = FindCategory(*kind4, 3);
  ASSERT_TRUE(system);
  Query inSystem = Ask(kQueryByCategory, 0, 20, kListInstalled, 3, kSortByScore);
  EXPECT_EQ(inSystem.result->total, system->installedCount);
  std::vector<int> systemIds = inSystem.ids();
  EXPECT_NE(std::find(systemIds.begin(), systemIds.end(), 1002), systemIds.end());

  std::vector<InstalledSoftRecord> all = Installed(kAllInstalledCategoryId, kind4->categories[0].installedCount);
  EXPECT_EQ(static_cast<int>(all.size()), kind4->categories[0].installedCount);
  std::set<int> keys;
  int calcKey = 0, outsideKey = 0;
  for (const auto& r : all) {
    keys.insert(r.packageKey);
    if (std::wstring(r.name) == L"演示计算器") {
      calcKey = r.packageKey;
      EXPECT_EQ(r.flags, kInstalledInCatalogue | kInstalledHasUpdate);
      EXPECT_NE(std::wstring(r.secondLine).find(L"1.0.0"), std::wstring::npos);
    }
    if (std::wstring(r.name) == L"测试外部程序") outsideKey = r.packageKey;
  }
  EXPECT_EQ(keys.size(), all.size()) << "package keys must be unique";
  EXPECT_EQ(calcKey, 2);  // the catalogue package's own key
  // Programs outside the catalogue get keys above 999999, while a feed's package with the key
  // 1000000 is left out when the feed is read. The two ranges do not meet, which lets one number
  // name either kind.
  EXPECT_GT(outsideKey, 999999);
  // Asking for fewer than there are fills only that many.
  EXPECT_EQ(Installed(kAllInstalledCategoryId, 2).size(), 2u);
}

TEST(CompanionInstall, DemoInstallerInstallsOpensAndUninstalls) {
  const std::wstring installer = SiteFile("packages/VandrelZip-1.2.0.exe");
  ASSERT_TRUE(FileExists(installer));
  g_done = 0;
  if (Lib().GetSoftState(1005) != kSoftNotInstalled) {
    // Left installed by an earlier run that stopped half-way: start from scratch.
    ASSERT_EQ(Lib().StartUninstall(5, 1, OnDone), 1);
    ASSERT_TRUE(WaitFor([] { return g_done >= 1; }, 120s));
    g_done = 0;
  }
  ASSERT_EQ(Lib().GetSoftState(1005), kSoftNotInstalled);
  ASSERT_EQ(Lib().RunInstaller(installer.c_str(), 0, OnDone), 1);
  // One installer at a time: a second one is refused while the first runs, and the user told.
  if (g_done == 0 && Lib().RunInstaller(installer.c_str(), 0, OnDone) == 0) {
    EXPECT_TRUE(CloseMessageBox(L"另一个安装程序正在运行"));
  }
  ASSERT_TRUE(WaitFor([] { return g_done >= 1; }, 120s)) << "the installer did not end";
  EXPECT_TRUE(UninstallKeyExists(L"VandrelDemo.Zip"));
  EXPECT_EQ(Lib().GetSoftState(1005), kSoftInstalled);

  // Its own icon is taken for the installed list.
  auto kind4 = Categories(kCategoriesInstalled);
  bool listed = false;
  for (const auto& r : Installed(kAllInstalledCategoryId, kind4->categories[0].installedCount)) {
    // 5 is the key of the package whose soft id is 1005. Both numbers are needed in this test:
    // LaunchSoft is called with the soft id, StartUninstall with the package key.
    if (r.packageKey != 5) continue;
    listed = true;
    EXPECT_STREQ(r.name, L"演示压缩");
    ASSERT_EQ(r.iconPath[0], L'\\');
    EXPECT_TRUE(FileExists(ExeFolder() + r.iconPath)) << r.iconPath;
  }
  EXPECT_TRUE(listed);

  ASSERT_EQ(Lib().LaunchSoft(1005, kLaunchBySoftId), 1);
  HWND window = nullptr;
  EXPECT_TRUE(
      WaitFor([&] { return (window = FindWindowWithText(L"VandrelDemoWindow", L"演示压缩 1.2.0")) != nullptr; }, 30s));
  // The demo is closed before its uninstaller starts, as Windows does not let the file of a
  // running program be deleted.
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);

  ASSERT_EQ(Lib().StartUninstall(5, 1, OnDone), 1);
  ASSERT_TRUE(WaitFor([] { return g_done >= 2; }, 120s)) << "the uninstaller did not end";
  EXPECT_FALSE(UninstallKeyExists(L"VandrelDemo.Zip"));
  EXPECT_EQ(Lib().GetSoftState(1005), kSoftNotInstalled);
  EXPECT_EQ(Lib().StartUninstall(5, 1, OnDone), 0);
}

TEST(CompanionInstall, InstallerWithAWrongHashIsRefused) {
  std::string bytes = ReadFileBytes(SiteFile("packages/VandrelDict-0.9.0.exe"));
  ASSERT_FALSE(bytes.empty());
  // One zero byte at the end changes the hash but still leaves a program that Windows could run,
  // so it is the hash check that has to stop it.
  bytes.push_back('\0');
  const std::wstring copy = ExeFolder() + L"\\tampered-setup.exe";
  ASSERT_TRUE(WriteFileBytes(copy, bytes));
  g_done = 0;
  EXPECT_EQ(Lib().RunInstaller(copy.c_str(), 0, OnDone), 0);
  // RunInstaller has already returned 0 while its message box is still to be answered, so the box
  // is closed from here. Nothing was started, and the callback must not have been called.
  EXPECT_TRUE(CloseMessageBox(L"未通过校验"));
  EXPECT_EQ(g_done, 0);
  EXPECT_FALSE(UninstallKeyExists(L"VandrelDemo.Dict"));
  EXPECT_EQ(Lib().RunInstaller((ExeFolder() + L"\\no-such-setup.exe").c_str(), 0, OnDone), 0);
  EXPECT_TRUE(CloseMessageBox(L"找不到安装程序"));
  DeleteFileW(copy.c_str());
}

TEST(CompanionSuggestion, ArrivesAtTheServerWhole) {
  std::wstring text = L"希望增加按大小排序。";
  // The opening sentence is 10 characters, so 8181 are added to reach 8191. Each of them takes
  // three bytes in UTF-8, which makes 24573 bytes in the server's file. The text holds no quote
  // mark, so the next one found after its start is the end of the JSON string.
  text.append(8191 - text.size(), L'长');
  std::wstring contact = L"qq 123456 \"quoted\" \\ tab\t";
  ASSERT_EQ(Lib().SubmitSuggestion(L"1.0.0.1", contact.c_str(), text.c_str()), 1);
  std::string lines = ReadFileBytes(SiteFile("suggestions.jsonl"));
  // The server stores JSON lines in UTF-8; the texts come back with JSON escapes for the quote,
  // the backslash and the tab.
  EXPECT_NE(lines.find("\"version\": \"1.0.0.1\""), std::string::npos) << lines.substr(0, 200);
  EXPECT_NE(lines.find("qq 123456 \\\"quoted\\\" \\\\ tab\\t"), std::string::npos);
  EXPECT_NE(lines.find("希望增加按大小排序。长长"), std::string::npos);
  size_t start = lines.find("希望增加按大小排序。");
  ASSERT_NE(start, std::string::npos);
  size_t end = lines.find('"', start);
  EXPECT_EQ(end - start, 8191u * 3 - 0) << "the whole suggestion";
}

std::atomic<int> g_exitCode{-100};
int __cdecl OnDoneWithCode(int code) {
  // The code is stored before the count goes up: a test waits for g_done and then reads
  // g_exitCode, and in the other order it could still see the old value.
  g_exitCode = code;
  ++g_done;
  return 0;
}

// A folder of its own under the temp folder.
std::wstring FreshTempFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW ends its answer with a backslash, so none is added here. The process id keeps the
  // folders of two runs at the same time apart.
  std::wstring folder = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

TEST(CompanionInstall, TheInstallerThatRunsIsTheFileThatWasChecked) {
  // The checked installer is named relative to the current folder; a file of the same name in
  // the executable's folder, which the system would search first for a bare name, is another
  // package's installer.
  const std::wstring folder = FreshTempFolder(L"checked-installer");
  const std::wstring checked = folder + L"\\relative-setup.exe";
  const std::wstring impostor = ExeFolder() + L"\\relative-setup.exe";
  ASSERT_TRUE(CopyFileW(SiteFile("packages/VandrelDict-0.9.0.exe").c_str(), checked.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(SiteFile("packages/VandrelZip-1.2.0.exe").c_str(), impostor.c_str(), FALSE));
  // Neither program may be installed yet, since afterwards the uninstall keys are what tells which
  // of the two files ran.
  ASSERT_FALSE(UninstallKeyExists(L"VandrelDemo.Dict"));
  ASSERT_FALSE(UninstallKeyExists(L"VandrelDemo.Zip"));
  wchar_t before[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  g_done = 0;
  int started = Lib().RunInstaller(L"relative-setup.exe", 0, OnDone);
  // The folder is set back before a failing check can end the test and leave the process in it. It
  // also means that the library must settle the full path during the call: from here on the bare
  // name no longer leads to the checked file.
  SetCurrentDirectoryW(before);
  ASSERT_EQ(started, 1);
  ASSERT_TRUE(WaitFor([] { return g_done >= 1; }, 120s)) << "the installer did not end";
  bool dict = UninstallKeyExists(L"VandrelDemo.Dict"), zip = UninstallKeyExists(L"VandrelDemo.Zip");
  EXPECT_TRUE(dict) << "the checked installer did not run";
  EXPECT_FALSE(zip) << "the file beside the executable ran instead of the checked one";
  // Put things back as they were.
  for (auto [installed, key] : {std::pair<bool, int>{dict, 6}, std::pair<bool, int>{zip, 5}}) {
    if (!installed) continue;
    int done = g_done;
    ASSERT_EQ(Lib().StartUninstall(key, 1, OnDone), 1);
    ASSERT_TRUE(WaitFor([&] { return g_done > done; }, 120s));
  }
  DeleteFileW(impostor.c_str());
  DeleteFileW(checked.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(CompanionInstall, AnUnquotedUninstallCommandRunsItsOwnProgramNotAShorterName) {
  // "<folder>\Demo Tools\un.exe /c exit 7" unquoted: read word by word, the system would try
  // "<folder>\Demo.exe" first, which is there too.
  const std::wstring folder = FreshTempFolder(L"unquoted-uninstall");
  const std::wstring tools = folder + L"\\Demo Tools";
  CreateDirectoryW(tools.c_str(), nullptr);
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring uninstaller = tools + L"\\un.exe", shorter = folder + L"\\Demo.exe";
  // A copy of cmd.exe serves as the uninstaller because its exit code can be chosen: "/c exit 7"
  // ends with 7. hostname.exe has no such command, so the code tells which of the two ran.
  ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\cmd.exe").c_str(), uninstaller.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\hostname.exe").c_str(), shorter.c_str(), FALSE));
  int key = 0;
  {
    UninstallEntry entry(L"VandrelTest.Unquoted", L"测试未加引号的卸载", L"1.0", uninstaller + L" /c exit 7");
    auto kind4 = Categories(kCategoriesInstalled);
    for (const auto& r : Installed(kAllInstalledCategoryId, kind4->categories[0].installedCount))
      if (std::wstring(r.name) == L"测试未加引号的卸载") key = r.packageKey;
    ASSERT_NE(key, 0);
    g_done = 0;
    g_exitCode = -100;
    ASSERT_EQ(Lib().StartUninstall(key, 0, OnDoneWithCode), 1);
    ASSERT_TRUE(WaitFor([] { return g_done >= 1; }, 60s)) << "the uninstaller did not end";
    EXPECT_EQ(g_exitCode.load(), 7) << "another program ran";
  }
  {
    // A command that names no existing program is refused, not guessed at.
    UninstallEntry entry(L"VandrelTest.Missing", L"测试缺少的卸载", L"1.0", folder + L"\\gone\\un.exe /S");
    auto kind4 = Categories(kCategoriesInstalled);
    for (const auto& r : Installed(kAllInstalledCategoryId, kind4->categories[0].installedCount))
      if (std::wstring(r.name) == L"测试缺少的卸载") key = r.packageKey;
    // The folder "gone" was not created, so the command names no program that exists. The call
    // must answer 0 and tell the user with a message box, without starting anything.
    EXPECT_EQ(Lib().StartUninstall(key, 0, OnDoneWithCode), 0);
    EXPECT_TRUE(CloseMessageBox(L"找不到卸载程序"));
  }
  DeleteFileW(uninstaller.c_str());
  DeleteFileW(shorter.c_str());
  // RemoveDirectoryW removes a folder only when it is empty, so the files go first and the inner
  // folder before the outer one.
  RemoveDirectoryW(tools.c_str());
  RemoveDirectoryW(folder.c_str());
}
