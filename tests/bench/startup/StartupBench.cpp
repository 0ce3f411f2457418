// Start-up benchmark: the time from process start to a painted main window, for Vandrel.exe and
// for an empty Win32 window program side by side under the same Wine, and Vandrel's private
// memory once its category lists are filled. Prints the figures; asserts nothing.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/startup/AppRunner.h"

using namespace e2e;

namespace {

constexpr int kRuns = 5;
constexpr DWORD kTimeout = 60000;

// Milliseconds until the process shows its main window with the caption colour painted at a
// point of the caption band; negative on a timeout.
double TimeToPaintedWindow(AppProcess& app, const std::wstring& exeName) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!app.Start(exeName)) return -1;
  bool painted = WaitFor(
      [&] {
        HWND hwnd = app.FindMainWindow();
        if (!hwnd) return false;
        Capture capture = CaptureClient(hwnd);
        return capture.width > 20 && ColourNear(capture.At(5, 5), 0x1E88E5, 24);
      },
      kTimeout);
  QueryPerformanceCounter(&now);
  if (!painted) return -1;
  return (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
}

// Wine reports no private bytes; the working set is the figure it does keep.
void PrintMemory(DWORD pid, const char* what) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (process && GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters)))
    printf("memory of %s: private bytes %.1f MB, working set %.1f MB, peak working set %.1f MB\n", what,
           counters.PrivateUsage / 1048576.0, counters.WorkingSetSize / 1048576.0,
           counters.PeakWorkingSetSize / 1048576.0);
  if (process) CloseHandle(process);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring benchFolder;
  {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    benchFolder = self;
    benchFolder.resize(benchFolder.find_last_of(L'\\'));
  }
  std::wstring screenshot = argc > 1 ? argv[1] : L"";
  std::wstring appFolder = MakeAppCopy(L"bench-startup");
  CopyFileW((benchFolder + L"\\bench_empty_window.exe").c_str(), (appFolder + L"\\bench_empty_window.exe").c_str(),
            FALSE);

  std::vector<double> empty, vandrel;
  for (int run = 0; run < kRuns; ++run) {
    {
      AppProcess app(appFolder);
      empty.push_back(TimeToPaintedWindow(app, L"bench_empty_window.exe"));
    }
    {
      AppProcess app(appFolder);
      vandrel.push_back(TimeToPaintedWindow(app, L"Vandrel.exe"));
      // Let it shut down in order before the next run takes the single-instance mutex.
      if (HWND hwnd = app.FindMainWindow()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
      app.WaitForExit(20000);
    }
  }
  double e = Median(empty), v = Median(vandrel);
  printf("start-up to painted window, median of %d runs: empty window %.0f ms, Vandrel %.0f ms, ratio %.2f\n", kRuns, e,
         v, e > 0 ? v / e : 0.0);
  for (int i = 0; i < kRuns; ++i) printf("  run %d: empty %.0f ms, Vandrel %.0f ms\n", i + 1, empty[i], vandrel[i]);

  // The yardstick's memory, for comparison.
  {
    AppProcess yardstick(appFolder);
    if (yardstick.Start(L"bench_empty_window.exe") && yardstick.WaitForMainWindow(kTimeout)) {
      Sleep(1000);
      PrintMemory(yardstick.Pid(), "empty window");
    }
  }

  // Memory once the category strips are filled (the catalogue page reports its first tab).
  AppProcess app(appFolder);
  if (!app.Start(L"Vandrel.exe") || !app.WaitForMainWindow(kTimeout)) {
    printf("Vandrel did not start for the memory figure\n");
    return 1;
  }
  bool filled = WaitFor([&] { return app.ToolkitLog().find("name=tabctrl.controls, msg=1") != std::string::npos; },
                        30000);
  Sleep(1000);
  PrintMemory(app.Pid(), filled ? "Vandrel with the lists filled" : "Vandrel (lists not filled within 30 s)");
  if (!screenshot.empty()) {
    if (HWND hwnd = app.FindMainWindow()) {
      Capture capture = CaptureClient(hwnd);
      if (capture.SavePng(screenshot)) printf("screenshot: %s\n", ToUtf8(screenshot).c_str());
    }
  }
  if (HWND hwnd = app.FindMainWindow()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  app.WaitForExit(20000);
  return 0;
}
