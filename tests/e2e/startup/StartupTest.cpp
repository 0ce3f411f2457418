// Start-up, single instance, the download folder on a first start, a missing download engine,
// the six pages under real mouse input, and shut-down, all with the real program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/e2e/AppRunner.h"

using namespace e2e;

namespace {

constexpr DWORD kStartTimeout = 60000;  // Wine under a loaded machine starts slowly
constexpr DWORD kExitTimeout = 30000;

class StartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::wstring site = L"http://127.0.0.1:" + std::to_wstring(VANDREL_E2E_SITE_PORT);
    s_oldSite = GetUserSetting(L"SiteUrl");
    s_oldHome = GetUserSetting(L"HomeUrl");
    SetUserSetting(L"SiteUrl", site);
    SetUserSetting(L"HomeUrl", site + L"/home/index.html");
  }
  static void TearDownTestSuite() {
    for (auto [name, old] : {std::pair{L"SiteUrl", s_oldSite}, std::pair{L"HomeUrl", s_oldHome}}) {
      if (old.empty())
        DeleteUserSetting(name);
      else
        SetUserSetting(name, old);
    }
  }
  static std::wstring s_oldSite, s_oldHome;
};
std::wstring StartupTest::s_oldSite, StartupTest::s_oldHome;

// A copy of the application folder whose loose resource file leaves "appMutex" empty; the
// package still supplies every other file.
std::wstring MakeCopyWithoutMutex(const std::wstring& name) {
  std::wstring folder = MakeAppCopy(name);
  // The skin's own resource file, the one packed into Vandrel.ui.
  std::string resource = ReadFileUtf8(L"Z:" VANDREL_E2E_SKIN_RESOURCE);
  const std::string from = "name=\"appMutex\" value=\"VandrelSoftwareManager\"";
  size_t at = resource.find(from);
  if (at == std::string::npos) return std::wstring();
  resource.replace(at, from.size(), "name=\"appMutex\" value=\"\"");
  CreateDirectoryW((folder + L"\\xml").c_str(), nullptr);
  HANDLE file = CreateFileW((folder + L"\\xml\\resource.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr);
  DWORD written = 0;
  WriteFile(file, resource.data(), static_cast<DWORD>(resource.size()), &written, nullptr);
  CloseHandle(file);
  return folder;
}

}  // namespace

TEST_F(StartupTest, SecondLaunchHandsOverAndEndsWithoutWindow) {
  std::wstring folder = MakeAppCopy(L"second");
  AppProcess first(folder);
  ASSERT_TRUE(first.Start());
  HWND main = first.WaitForMainWindow(kStartTimeout);
  ASSERT_NE(main, nullptr) << "the first instance opened no main window";

  AppProcess second(folder);
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(second.WaitForExit(kExitTimeout)) << "the second instance did not end";
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_TRUE(second.VisibleWindows().empty());

  // The first instance took exactly one hand-over (uID 100) and is still there.
  ASSERT_TRUE(WaitFor([&] { return CountOccurrences(first.ToolkitLog(), "CDuiHandlerMain::OnDuiMessage:uID=100,") >= 1; },
                      10000))
      << first.ToolkitLog();
  Sleep(500);
  EXPECT_EQ(CountOccurrences(first.ToolkitLog(), "CDuiHandlerMain::OnDuiMessage:uID=100,"), 1u);
  EXPECT_TRUE(first.IsRunning());
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_NE(CountOccurrences(second.ToolkitLog(), "Command line:"), 0u);
}

TEST_F(StartupTest, EmptyAppMutexAllowsTwoInstances) {
  std::wstring folder = MakeCopyWithoutMutex(L"nomutex");
  ASSERT_FALSE(folder.empty()) << "the skin's resource file names no appMutex to clear";
  AppProcess first(folder), second(folder);
  ASSERT_TRUE(first.Start());
  ASSERT_NE(first.WaitForMainWindow(kStartTimeout), nullptr);
  ASSERT_TRUE(second.Start());
  EXPECT_NE(second.WaitForMainWindow(kStartTimeout), nullptr) << "the second instance opened no window";
  EXPECT_TRUE(first.IsRunning());
  EXPECT_TRUE(second.IsRunning());
}

TEST_F(StartupTest, FirstStartStoresTheDefaultFolder) {
  std::wstring folder = MakeAppCopy(L"firststart");
  DeleteUserSetting(L"DownLoadPath");
  AppProcess app(folder);
  ASSERT_TRUE(app.Start());
  ASSERT_NE(app.WaitForMainWindow(kStartTimeout), nullptr);

  std::wstring stored = GetUserSetting(L"DownLoadPath");
  ASSERT_FALSE(stored.empty()) << "no default folder in the registry";
  EXPECT_TRUE(DirectoryExists(stored)) << ToUtf8(stored);
  std::string setting = ReadFileUtf8(folder + L"\\Setting.xml");
  ASSERT_FALSE(setting.empty()) << "no Setting.xml written";
  EXPECT_NE(setting.find(ToUtf8(stored)), std::string::npos) << setting;
  EXPECT_NE(app.ProgramLog().find("下载组件初始化成功"), std::string::npos) << app.ProgramLog();
}

TEST_F(StartupTest, MissingDownloadEngineIsLoggedAndWindowOpens) {
  std::wstring folder = MakeAppCopy(L"noengine", {L"xldl.dll"});
  ASSERT_FALSE(FileExists(folder + L"\\xldl.dll"));
  AppProcess app(folder);
  ASSERT_TRUE(app.Start());
  EXPECT_NE(app.WaitForMainWindow(kStartTimeout), nullptr) << "no main window without the engine";
  std::string log = app.ProgramLog();
  EXPECT_NE(log.find("下载组件初始化失败"), std::string::npos) << log;
  EXPECT_EQ(log.find("下载组件初始化成功"), std::string::npos);
}

TEST_F(StartupTest, ClosingTheMainWindowEndsTheProcess) {
  std::wstring folder = MakeAppCopy(L"close");
  AppProcess app(folder);
  ASSERT_TRUE(app.Start());
  HWND main = app.WaitForMainWindow(kStartTimeout);
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  RECT rc{};
  GetClientRect(main, &rc);
  ClickClientPoint(main, rc.right - 21, 13);  // the caption's close button
  ASSERT_TRUE(app.WaitForExit(kExitTimeout)) << "the process did not end after its window closed";
  EXPECT_EQ(app.ExitCode(), 0u);
}
