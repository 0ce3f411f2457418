// Light-program benchmark: the four figures of an idle, quick and small program side by side in
// one run. Start-up to the painted main window against the empty Win32 window program (median of
// nine runs each), the working set once the catalogue lists are filled and again after the home
// page has sat idle, the CPU taken while idle on each main page, and the time from a click on the
// caption's close button to the end of the process. Prints the figures; asserts nothing.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/startup/AppRunner.h"

using namespace e2e;

namespace {

constexpr int kRuns = 9;
constexpr DWORD kTimeout = 60000;
// The main page strip: tabs 80 wide from x=10, their centre line at y=49 of the client area.
constexpr const char* kPages[] = {"首页", "软件库", "软件升级", "软件卸载", "下载管理"};
POINT MainTab(int i) { return POINT{10 + 80 * i + 40, 49}; }

double Now() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return now.QuadPart * 1000.0 / frequency.QuadPart;
}

// Milliseconds since 1970 on the host's clock: the run script reads the program's CPU time from the
// host (Wine keeps no CPU times for another process) and matches its samples to these windows.
long long UnixMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<long long>((ticks - 116444736000000000ULL) / 10000);
}

double WorkingSetMb(DWORD pid) {
  double mb = -1;
  if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid)) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(process, &counters, sizeof(counters))) mb = counters.WorkingSetSize / 1048576.0;
    CloseHandle(process);
  }
  return mb;
}

// The colour of one point of a window's client area on the screen, 0xRRGGBB; -1 when unreadable.
long long ScreenColourAt(HWND hwnd, int x, int y) {
  POINT at{x, y};
  if (!ClientToScreen(hwnd, &at)) return -1;
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  if (c == CLR_INVALID) return -1;
  return (static_cast<long long>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Milliseconds from process start to the main window with its caption colour painted. Looked at
// every 2 ms, one point at a time: a poll of the whole window every 50 ms hid differences of
// tens of milliseconds.
double TimeToPaintedWindow(AppProcess& app, const std::wstring& exeName) {
  const double start = Now();
  if (!app.Start(exeName)) return -1;
  bool painted = false;
  while (!painted && Now() - start < kTimeout) {
    HWND hwnd = app.FindMainWindow();
    RECT rc{};
    const long long colour = hwnd && GetClientRect(hwnd, &rc) && rc.right > 20 ? ScreenColourAt(hwnd, 5, 5) : -1;
    painted = colour >= 0 && ColourNear(static_cast<DWORD>(colour), 0x1E88E5, 24);
    if (!painted) Sleep(2);
  }
  return painted ? Now() - start : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

void CloseQuietly(AppProcess& app) {
  if (HWND hwnd = app.FindMainWindow()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  if (!app.WaitForExit(20000)) app.Kill();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int idleSeconds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 30;
  std::wstring benchFolder;
  {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    benchFolder = self;
    benchFolder.resize(benchFolder.find_last_of(L'\\'));
  }
  std::wstring appFolder = MakeAppCopy(L"bench-light");
  CopyFileW((benchFolder + L"\\bench_empty_window.exe").c_str(), (appFolder + L"\\bench_empty_window.exe").c_str(),
            FALSE);

  // Start-up, the two programs in turns.
  std::vector<double> empty, vandrel;
  for (int run = 0; run < kRuns; ++run) {
    {
      AppProcess app(appFolder);
      empty.push_back(TimeToPaintedWindow(app, L"bench_empty_window.exe"));
    }
    AppProcess app(appFolder);
    vandrel.push_back(TimeToPaintedWindow(app, L"Vandrel.exe"));
    CloseQuietly(app);
  }
  double emptyWs = -1;
  {
    AppProcess yardstick(appFolder);
    if (yardstick.Start(L"bench_empty_window.exe") && yardstick.WaitForMainWindow(kTimeout)) {
      Sleep(1000);
      emptyWs = WorkingSetMb(yardstick.Pid());
      printf("ws-moment empty %lld\n", UnixMs());
    }
  }

  // One run for the rest: lists filled, then each page idle, then the close button.
  AppProcess app(appFolder);
  HWND main = nullptr;
  if (!app.Start(L"Vandrel.exe") || !(main = app.WaitForMainWindow(kTimeout))) {
    printf("Vandrel did not start\n");
    return 1;
  }
  bool filled =
      WaitFor([&] { return app.ToolkitLog().find("name=tabctrl.controls, msg=1") != std::string::npos; }, 30000);
  Sleep(1000);
  const double filledWs = WorkingSetMb(app.Pid());
  const long long filledAt = UnixMs();

  std::vector<std::pair<long long, long long>> idle;
  double idleWs = -1;
  for (int page = 0; page < static_cast<int>(sizeof(kPages) / sizeof(kPages[0])); ++page) {
    POINT tab = MainTab(page);
    ClickClientPoint(main, tab.x, tab.y);
    SetCursorPos(0, 0);  // off the window: no hover to draw
    Sleep(3000);         // the page's first fill is not idle time
    const long long from = UnixMs();
    Sleep(idleSeconds * 1000);
    idle.emplace_back(from, UnixMs());
    // Once the home page has sat idle: what stays after start-up's passing work is done.
    if (page == 0) {
      idleWs = WorkingSetMb(app.Pid());
      printf("ws-moment idle %lld\n", UnixMs());
    }
  }

  RECT rc{};
  GetClientRect(main, &rc);
  const double closeStart = Now();
  ClickClientPoint(main, rc.right - 21, 13);  // the caption's close button
  bool ended = app.WaitForExit(20000);
  const double closeMs = ended ? Now() - closeStart : -1;
  if (!ended) app.Kill();

  const double e = Median(empty), v = Median(vandrel);
  printf("%-34s %12s %12s %10s\n", "figure", "Vandrel", "empty/goal", "goal met");
  for (size_t i = 0; i < idle.size(); ++i)  // filled in by the run script from its samples
    printf("idle-window %s %lld %lld\n", kPages[i], idle[i].first, idle[i].second);
  printf("ws-moment filled %lld\n", filledAt);
  printf("%-34s %12.0f %12.0f %10s\n", "start-up to painted window, ms", v, e, "");
  printf("%-34s %12.2f %12s %10s\n", "start-up ratio", e > 0 ? v / e : 0.0, "<= 1.50",
         e > 0 && v / e <= 1.5 ? "yes" : "no");
  printf("%-34s %12.1f %12.1f %10s\n", filled ? "working set, lists filled, MB" : "working set (lists NOT filled), MB",
         filledWs, emptyWs, filledWs <= 40.0 ? "yes" : "no");
  printf("%-34s %12.1f %12.1f %10s\n", "working set, idle on home page, MB", idleWs, emptyWs,
         idleWs <= 40.0 ? "yes" : "no");
  printf("%-34s %12.0f %12s %10s\n", "close to process end, ms", closeMs, "<= 500",
         ended && closeMs <= 500 ? "yes" : "no");
  printf("idle window %d s per page; start-up runs (Vandrel/empty, ms):", idleSeconds);
  for (int i = 0; i < kRuns; ++i) printf(" %.0f/%.0f", vandrel[i], empty[i]);
  printf("\n");
  return 0;
}
