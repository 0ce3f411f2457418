// Memory breakdown of the running program, for mem.sh: starts Vandrel.exe as the light-program
// benchmark does and, at each stage (main window painted, lists filled, each main page shown,
// idle on the home page), writes the process's working set and a listing of its memory regions,
// modules and threads to stage-N.txt in the output folder, then waits until the run script has
// read the host process's resident pages (stage-N.done). Prints nothing else; asserts nothing.
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/startup/AppRunner.h"

using namespace e2e;

namespace {

constexpr DWORD kTimeout = 60000;
constexpr const char* kPages[] = {"首页", "软件库", "软件升级", "软件卸载", "下载管理"};
POINT MainTab(int i) { return POINT{10 + 80 * i + 40, 49}; }

double WorkingSetMb(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) return -1;
  return counters.WorkingSetSize / 1048576.0;
}

template <typename T>
bool ReadAt(HANDLE process, ULONG_PTR address, T* value) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, reinterpret_cast<LPCVOID>(address), value, sizeof(T), &got) && got == sizeof(T);
}

using QueryThread = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
using QueryProcess = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);

struct ThreadBasic {
  LONG exitStatus;
  PVOID teb;
  PVOID clientProcess, clientThread;
  ULONG_PTR affinity;
  LONG priority, basePriority;
};

void WriteStage(FILE* out, HANDLE process, DWORD pid, const char* label) {
  fprintf(out, "stage %s\n", label);
  fprintf(out, "workingset %.3f\n", WorkingSetMb(process));
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto queryProcess =
      reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")));
  auto queryThread =
      reinterpret_cast<QueryThread>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationThread")));
  PROCESS_BASIC_INFORMATION basic{};
  if (queryProcess && queryProcess(process, 0, &basic, sizeof(basic), nullptr) == 0) {
    const ULONG_PTR peb = reinterpret_cast<ULONG_PTR>(basic.PebBaseAddress);
    ULONG_PTR heap = 0, heaps = 0;
    ULONG count = 0;
    ReadAt(process, peb + 0x18, &heap);
    ReadAt(process, peb + 0x88, &count);
    ReadAt(process, peb + 0x90, &heaps);
    fprintf(out, "processheap %08lx\n", static_cast<unsigned long>(heap));
    for (ULONG i = 0; i < count && i < 64 && heaps; ++i) {
      ULONG_PTR h = 0;
      if (ReadAt(process, heaps + i * sizeof(ULONG_PTR), &h))
        fprintf(out, "heap %08lx\n", static_cast<unsigned long>(h));
    }
  }
  // Modules, by base.
  HMODULE modules[512];
  DWORD needed = 0;
  if (EnumProcessModules(process, modules, sizeof(modules), &needed)) {
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
      wchar_t name[MAX_PATH] = {};
      MODULEINFO info{};
      GetModuleBaseNameW(process, modules[i], name, MAX_PATH);
      GetModuleInformation(process, modules[i], &info, sizeof(info));
      fprintf(out, "module %08lx %08lx %s\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll)),
              static_cast<unsigned long>(info.SizeOfImage), ToUtf8(name).c_str());
    }
  }
  // Threads: their stacks and start addresses.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    if (!thread) continue;
    ThreadBasic tb{};
    ULONG_PTR start = 0, stackBase = 0, dealloc = 0;
    if (queryThread && queryThread(thread, 0, &tb, sizeof(tb), nullptr) == 0) {
      const ULONG_PTR teb = reinterpret_cast<ULONG_PTR>(tb.teb);
      ReadAt(process, teb + 0x4, &stackBase);
      ReadAt(process, teb + 0xE0C, &dealloc);
    }
    if (queryThread) queryThread(thread, 9, &start, sizeof(start), nullptr);
    fprintf(out, "thread %lu %08lx %08lx %08lx\n", static_cast<unsigned long>(entry.th32ThreadID),
            static_cast<unsigned long>(dealloc), static_cast<unsigned long>(stackBase),
            static_cast<unsigned long>(start));
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
  // Regions: base size allocation-base state type protect [file]
  for (ULONG_PTR address = 0x10000; address < 0xFFFF0000ul;) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (!VirtualQueryEx(process, reinterpret_cast<LPCVOID>(address), &mbi, sizeof(mbi))) break;
    const ULONG_PTR base = reinterpret_cast<ULONG_PTR>(mbi.BaseAddress);
    if (mbi.State != MEM_FREE) {
      wchar_t file[MAX_PATH] = {};
      if (mbi.Type == MEM_MAPPED || mbi.Type == MEM_IMAGE) GetMappedFileNameW(process, mbi.BaseAddress, file, MAX_PATH);
      fprintf(out, "region %08lx %08lx %08lx %lx %lx %lx %s\n", static_cast<unsigned long>(base),
              static_cast<unsigned long>(mbi.RegionSize),
              static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(mbi.AllocationBase)), mbi.State, mbi.Type,
              mbi.Protect, ToUtf8(file).c_str());
    }
    if (base + mbi.RegionSize <= address) break;
    address = base + mbi.RegionSize;
  }
  fprintf(out, "end\n");
}

// Writes the stage's listing and waits for the run script to read the host's pages.
void Stage(const std::wstring& outFolder, HANDLE process, DWORD pid, int n, const char* label) {
  const std::wstring path = outFolder + L"\\stage-" + std::to_wstring(n);
  FILE* out = _wfopen((path + L".tmp").c_str(), L"w");
  if (!out) return;
  WriteStage(out, process, pid, label);
  fclose(out);
  MoveFileExW((path + L".tmp").c_str(), (path + L".txt").c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!WaitFor([&] { return FileExists(path + L".done"); }, 30000)) printf("the run script did not read stage %d\n", n);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    printf("usage: bench_mem OUTPUT-FOLDER [IDLE-SECONDS]\n");
    return 2;
  }
  const std::wstring outFolder = argv[1];
  const int idleSeconds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 30;
  std::wstring appFolder = MakeAppCopy(L"bench-mem");
  // VANDREL_BENCH_WARM=1: one run before, so that the measured one starts as every start after
  // the first does (the feed's cache, its snapshot and the icons on disk), as in the light-program
  // benchmark, whose start-up runs come first.
  if (_wgetenv(L"VANDREL_BENCH_WARM")) {
    AppProcess first(appFolder);
    if (first.Start(L"Vandrel.exe") && first.WaitForMainWindow(kTimeout)) {
      WaitFor([&] { return first.ToolkitLog().find("name=tabctrl.controls, msg=1") != std::string::npos; }, 30000);
      Sleep(2000);
      if (HWND hwnd = first.FindMainWindow()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
      if (!first.WaitForExit(20000)) first.Kill();
    }
  }
  AppProcess app(appFolder);
  HWND main = nullptr;
  if (!app.Start(L"Vandrel.exe") || !(main = app.WaitForMainWindow(kTimeout))) {
    printf("Vandrel did not start\n");
    return 1;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, app.Pid());
  WaitFor(
      [&] {
        Capture capture = CaptureClient(main);
        return capture.width > 20 && ColourNear(capture.At(5, 5), 0x1E88E5, 24);
      },
      kTimeout);
  Stage(outFolder, process, app.Pid(), 0, "painted");
  bool filled =
      WaitFor([&] { return app.ToolkitLog().find("name=tabctrl.controls, msg=1") != std::string::npos; }, 30000);
  Sleep(1000);
  Stage(outFolder, process, app.Pid(), 1, filled ? "filled" : "not-filled");
  int n = 2;
  for (int page = 1; page < static_cast<int>(sizeof(kPages) / sizeof(kPages[0])); ++page) {
    POINT tab = MainTab(page);
    ClickClientPoint(main, tab.x, tab.y);
    SetCursorPos(0, 0);
    Sleep(3000);
    Stage(outFolder, process, app.Pid(), n++, kPages[page]);
  }
  POINT tab = MainTab(0);
  ClickClientPoint(main, tab.x, tab.y);
  SetCursorPos(0, 0);
  Sleep(idleSeconds * 1000);
  Stage(outFolder, process, app.Pid(), n++, "home-idle");
  // VANDREL_BENCH_HOLD=1: the program stays open until the run script's "release" file exists,
  // for a closer look at it.
  if (_wgetenv(L"VANDREL_BENCH_HOLD")) WaitFor([&] { return FileExists(outFolder + L"\\release"); }, 3600 * 1000);
  CloseHandle(process);
  PostMessageW(main, WM_CLOSE, 0, 0);
  if (!app.WaitForExit(20000)) app.Kill();
  return 0;
}
