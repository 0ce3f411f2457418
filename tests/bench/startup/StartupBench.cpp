// Start-up benchmark: the time from process start to a painted main window, for Vandrel.exe and
// for an empty Win32 window program side by side under the same Wine, and Vandrel's private
// memory once its category lists are filled. With a second argument (the application folder of
// an earlier build), that build runs in the same rounds, for before/after figures. Prints the
// figures; asserts nothing.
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

// The working set once the category strips are filled (the catalogue page reports its first
// tab); the screenshot is taken from this run when asked.
void MeasureFilled(const std::wstring& folder, const char* what, const std::wstring& screenshot) {
  AppProcess app(folder);
  if (!app.Start(L"Vandrel.exe") || !app.WaitForMainWindow(kTimeout)) {
    printf("%s did not start for the memory figure\n", what);
    return;
  }
  bool filled = WaitFor([&] { return app.ToolkitLog().find("name=tabctrl.controls, msg=1") != std::string::npos; },
                        30000);
  Sleep(1000);
  std::string label = std::string(what) + (filled ? " with the lists filled" : " (lists not filled within 30 s)");
  PrintMemory(app.Pid(), label.c_str());
  if (!screenshot.empty()) {
    if (HWND hwnd = app.FindMainWindow()) {
      Capture capture = CaptureClient(hwnd);
      if (capture.SavePng(screenshot)) printf("screenshot: %s\n", ToUtf8(screenshot).c_str());
    }
  }
  if (HWND hwnd = app.FindMainWindow()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  app.WaitForExit(20000);
}

double TimeVandrel(const std::wstring& folder) {
  AppProcess app(folder);
  double ms = TimeToPaintedWindow(app, L"Vandrel.exe");
  // Let it shut down in order before the next run takes the single-instance mutex.
  if (HWND hwnd = app.FindMainWindow()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  app.WaitForExit(20000);
  return ms;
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
  std::wstring baseline = argc > 2 ? argv[2] : L"";
  if (!baseline.empty() && !FileExists(baseline + L"\\Vandrel.exe")) {
    printf("no Vandrel.exe in the earlier build's folder %s\n", ToUtf8(baseline).c_str());
    return 1;
  }
  std::wstring appFolder = MakeAppCopy(L"bench-startup");
  CopyFileW((benchFolder + L"\\bench_empty_window.exe").c_str(), (appFolder + L"\\bench_empty_window.exe").c_str(),
            FALSE);

  std::vector<double> empty, vandrel, before;
  for (int run = 0; run < kRuns; ++run) {
    {
      AppProcess app(appFolder);
      empty.push_back(TimeToPaintedWindow(app, L"bench_empty_window.exe"));
    }
    if (!baseline.empty()) before.push_back(TimeVandrel(baseline));
    vandrel.push_back(TimeVandrel(appFolder));
  }
  double e = Median(empty), v = Median(vandrel);
  printf("start-up to painted window, median of %d runs: empty window %.0f ms, Vandrel %.0f ms, ratio %.2f\n", kRuns, e,
         v, e > 0 ? v / e : 0.0);
  if (!baseline.empty()) {
    double b = Median(before);
    printf("  earlier build in the same runs: Vandrel %.0f ms, ratio %.2f\n", b, e > 0 ? b / e : 0.0);
  }
  for (int i = 0; i < kRuns; ++i) {
    printf("  run %d: empty %.0f ms, Vandrel %.0f ms", i + 1, empty[i], vandrel[i]);
    if (!baseline.empty()) printf(", earlier build %.0f ms", before[i]);
    printf("\n");
  }

  // The yardstick's memory, for comparison.
  {
    AppProcess yardstick(appFolder);
    if (yardstick.Start(L"bench_empty_window.exe") && yardstick.WaitForMainWindow(kTimeout)) {
      Sleep(1000);
      PrintMemory(yardstick.Pid(), "empty window");
    }
  }
  if (!baseline.empty()) MeasureFilled(baseline, "earlier build", L"");
  MeasureFilled(appFolder, "Vandrel", screenshot);
  return 0;
}
