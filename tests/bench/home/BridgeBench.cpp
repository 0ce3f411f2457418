// What the home page's scripts cost the program: CheckSoftStat's state code against download
// lists of growing length (the page asks for six packages every second), and DownLoadSoft's
// test of an installer already in the download folder (one MD5 of the file). The companion
// library and the engine are stand-ins that answer at once, so the figures are the program's.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "pages/DuiHandlerMain.h"
#include "pages/ScriptBridge.h"
#include "src/OtherFun.h"

namespace {

// The entries are matched to the fields of ScriptBridgeCalls by position, so their order must
// follow that type. The task handle given out is 7, not 0, so that a download handed to the engine
// can be told from an installer found on disk, which the check in wmain expects to have handle 0.
const ScriptBridgeCalls kCalls = {
    [](int) { return static_cast<int>(kSoftNotInstalled); },
    [](const SoftQuery*, SoftQueryResult*) { return 1; },
    [](int, int) { return 1; },
    [](const wchar_t*, int, CompanionDoneCallback) { return 1; },
    [](XlTaskHandle, XlTaskStatus* status) {
      status->state = XL_STATE_DOWNLOADING;
      return 1;
    },
    [](const XlTaskRequest*) { return XlTaskHandle{7}; },
    [](XlTaskHandle) { return TRUE; },
};

double Microseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int wmain() {
  SetScriptBridgeCalls(&kCalls);
  CDuiHandlerMain handler;
  wchar_t dir[MAX_PATH] = {};
  GetModuleDir(dir);
  // The closing backslash lets file names be appended directly. The folder may be there already;
  // CreateDirectoryW then merely fails.
  const std::wstring folder = std::wstring(dir) + L"\\downloads\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  WriteSettingDownLoadPath(folder.c_str());

  std::printf("CheckSoftStat (state code), package listed last:\n");
  for (int length : {1, 100, 1000, 10000}) {
    g_SoftDownloadList.clear();
    for (int i = 0; i < length; ++i) {
      SoftDownloadItem item;
      item.softId = i + 1;
      item.taskHandle = i + 1;
      g_SoftDownloadList.push_back(item);
    }
    // Fewer rounds for longer lists keep the run short: 200,010 for one package, 30 for 10,000.
    const int rounds = 200000 / length + 10;
    auto start = std::chrono::steady_clock::now();
    int sum = 0;
    // Ids run from 1 to length, so this asks for the last one listed. The sum is printed as an
    // average, which keeps the calls from being optimised away.
    for (int r = 0; r < rounds; ++r) sum += handler.GetSoftStateCode(length);
    double each = Microseconds(std::chrono::steady_clock::now() - start) / rounds;
    std::printf("  %6d listed: %8.2f us per call, %8.2f us per page refresh of six (%d)\n", length, each, each * 6,
                sum / rounds);
  }

  std::printf("DownLoadSoft of an installer already present (MD5 of the file):\n");
  for (int kib : {100, 1024, 10240}) {
    const std::wstring name = L"present-" + std::to_wstring(kib) + L".exe";
    std::string bytes(static_cast<size_t>(kib) * 1024, 'x');
    HANDLE f = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(f);
    char narrow[MAX_PATH] = {};
    WideToMultiByteBuf((folder + name).c_str(), narrow, MAX_PATH, CP_ACP);
    std::string md5;
    GetFileMd5Hex(narrow, md5);
    const int rounds = 20;
    double total = 0;
    for (int r = 0; r < rounds; ++r) {
      // Each round starts with an empty list and a new item, so the download of the round before
      // is not found there. Both are prepared before the clock starts.
      g_SoftDownloadList.clear();
      SoftDownloadItem item;
      item.softId = 1;
      item.engineFileName = name;
      item.downloadUrl = L"http://127.0.0.1:8790/packages/" + name;
      // Hex digits are plain ASCII, so widening them one by one is enough.
      item.md5 = std::wstring(md5.begin(), md5.end());
      auto start = std::chrono::steady_clock::now();
      handler.StartWebDownload(item);
      total += Microseconds(std::chrono::steady_clock::now() - start);
      // Recognised means one entry in the list and no engine task behind it. Otherwise the time
      // would not be that of the MD5 test, and the run stops.
      if (g_SoftDownloadList.size() != 1 || g_SoftDownloadList.front().taskHandle != 0) {
        std::printf("  the present installer was not recognised\n");
        return 1;
      }
    }
    // total is in microseconds; the division by 1000 gives milliseconds.
    std::printf("  %6d KiB: %8.2f ms per call\n", kib, total / rounds / 1000.0);
    DeleteFileW((folder + name).c_str());
  }
  return 0;
}
