// OrvLog.dll through its exports: levels and order, Chinese text, threads, rotation.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/OrvLog.h"

namespace {

// Drives the exported log calls in one process and judges them by the files they leave on disk.
// After the first test, each test opens a log in a new folder of its own, writes, and reads the
// files back while the log is still open. A line must therefore be in the file by the time its
// Trace or Warn call returns. The tests share the library's single log, so each InitLog has to
// move the output to the new path.
std::string TempDir(const char* name) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  // Wine reuses process ids from run to run: the tick count keeps each run's folder its own.
  return std::string(base) + "orvlog_" + std::to_string(GetCurrentProcessId()) + "_" +
         std::to_string(GetTickCount64()) + "_" + name;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode leaves the carriage return in place, and getline removes only the line feed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Must run first: the library holds one log per process.
TEST(OrvLog, CallsBeforeInitDoNothing) {
  EXPECT_EQ(Trace("Vandrel", "[%s(%d)] %S", "a.cpp", 1, L"x"), 0);
  EXPECT_EQ(Warn("Vandrel", "plain"), 0);
  // A null or empty path is refused with 0, so the process still has no log when the next test
  // opens one.
  EXPECT_EQ(InitLog(nullptr, "Vandrel", 0), 0);
  EXPECT_EQ(InitLog("", "Vandrel", 0), 0);
}

TEST(OrvLog, LinesInOrderWithLevelsAndChineseAsUtf8) {
  std::string path = TempDir("order") + "\\log\\Vandrel.log";  // folders are created
  ASSERT_EQ(InitLog(path.c_str(), "Vandrel", 0), 1);
  Trace("Vandrel", "[%s(%d)] ======>CVandrelApp::InitInstance[%d]", "Vandrel.cpp", 10, 1234);
  Warn("Vandrel", "[%s(%d)] %S", "Vandrel.cpp", 11, L"下载组件初始化失败");
  Trace("Vandrel", "[%s(%d)] %s", "Vandrel.cpp", 12, "\xCF\xC2\xD4\xD8");
  // The carriage return and the line feed each become a space, hence the two spaces in the
  // expected text and four lines in all.
  Trace("Vandrel", "line\r\nbreaks stay on one line");

  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 4u);
  std::regex head(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(TRACE|WARN)\] Vandrel: (.*)$)");
  const char* want[][2] = {
      {"TRACE", "[Vandrel.cpp(10)] ======>CVandrelApp::InitInstance[1234]"},
      {"WARN", "[Vandrel.cpp(11)] 下载组件初始化失败"},
      {"TRACE", "[Vandrel.cpp(12)] 下载"},
      {"TRACE", "line  breaks stay on one line"},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, head)) << lines[i];
    EXPECT_EQ(m[1].str(), want[i][0]);
    EXPECT_EQ(m[2].str(), want[i][1]);
  }
}

TEST(OrvLog, OverlongLinesAreCut) {
  std::string path = TempDir("long") + "\\Vandrel.log";
  ASSERT_EQ(InitLog(path.c_str(), "Vandrel", 0), 1);
  std::string big(200000, 'x');
  // The two strings make 400000 characters. The call still has to report success, and the cut line
  // must keep its line end, or "after" would land on the same line.
  EXPECT_GT(Trace("Vandrel", "%s%s", big.c_str(), big.c_str()), 0);
  Trace("Vandrel", "after");
  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LT(lines[0].size(), 9000u);
  EXPECT_NE(lines[1].find("after"), std::string::npos);
}

TEST(OrvLog, ConcurrentWritersGiveWholeLines) {
  std::string path = TempDir("threads") + "\\Vandrel.log";
  // The 64 MB limit is far above what 3200 short lines need, so no rotation moves lines out of the
  // one file read below.
  ASSERT_EQ(InitLog(path.c_str(), "Vandrel", 64 << 20), 1);
  constexpr int kThreads = 8, kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        Trace("Vandrel", "[%s(%d)] thread %d line %d %S", "t.cpp", t, t, i, L"中文中文中文中文中文中文中文中文");
    });
  for (auto& th : threads) th.join();

  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::regex body(R"(^.* \[TRACE\] Vandrel: \[t\.cpp\((\d)\)\] thread (\d) line (\d+) (中文){8}$)");
  // Holds the line number expected next from each thread. Lines of different threads may mix in
  // any order, but a lost, doubled or swapped line within one thread breaks its count.
  std::vector<int> next(kThreads, 0);
  for (const auto& l : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, body)) << l;
    int t = std::stoi(m[2].str());
    EXPECT_EQ(std::stoi(m[1].str()), t);
    EXPECT_EQ(std::stoi(m[3].str()), next[t]++);  // each thread's lines stay in its order
  }
}

TEST(OrvLog, RotationKeepsTheNewestLinesInThreeOlderFiles) {
  std::string dir = TempDir("rotate");
  std::string path = dir + "\\Vandrel.log";
  // A line such as "n=00000" with its time, level and name takes about 50 bytes, so 2000 lines
  // come to some 100 kB. Four files of 4096 bytes hold far less, so the oldest lines must be gone;
  // the first number found is left unchecked for that reason.
  ASSERT_EQ(InitLog(path.c_str(), "Vandrel", 4096), 1);
  constexpr int kCount = 2000;
  for (int i = 0; i < kCount; ++i) Trace("Vandrel", "n=%05d", i);

  EXPECT_TRUE(FileExists(path + ".1"));
  EXPECT_TRUE(FileExists(path + ".3"));
  EXPECT_FALSE(FileExists(path + ".4"));
  // Oldest to newest: .3, .2, .1, the live file; numbers run on without a gap to the last.
  std::vector<int> seen;
  for (const char* suffix : {".3", ".2", ".1", ""})
    for (const auto& l : ReadLines(path + suffix)) {
      auto at = l.find("n=");
      ASSERT_NE(at, std::string::npos) << l;
      seen.push_back(std::stoi(l.substr(at + 2)));
    }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), kCount - 1);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] + 1);
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info));
  EXPECT_LE(info.nFileSizeLow, 4096u);
}

}  // namespace
