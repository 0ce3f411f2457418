// Entry point of every GoogleTest program: the build is -municode, so the entry is wmain.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Threads that have finished starting: their thread-attach notifications have run. A thread
// of a short test program can still be starting when the program ends (GoogleTest starts one
// that watches the main thread at the first SCOPED_TRACE), and under load Wine then ends the
// whole process with a segmentation fault after every test has passed. So the program waits
// for such threads before it ends.
constexpr LONG kMaxKnownThreads = 8192;
DWORD g_knownThreads[kMaxKnownThreads] = {};
volatile LONG g_knownCount = 0;

void Remember(DWORD threadId) {
  LONG slot = InterlockedIncrement(&g_knownCount) - 1;
  if (slot < kMaxKnownThreads) InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_knownThreads[slot]), threadId);
}

bool Known(DWORD threadId) {
  LONG count = g_knownCount;
  if (count > kMaxKnownThreads) return true;  // too many to tell apart: nothing is waited for
  for (LONG i = 0; i < count; ++i)
    if (g_knownThreads[i] == threadId) return true;
  return false;
}

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) Remember(GetCurrentThreadId());
}

// Run by the loader in every new thread, once the thread is set up.
__attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK g_threadEventCallback = OnThreadEvent;

// The other threads of this process, as the system lists them now.
std::vector<DWORD> OtherThreads() {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
      ids.push_back(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return ids;
}

// Waits, with a deadline, until every thread the process has is past its start.
void WaitForStartingThreads() {
  const ULONGLONG deadline = GetTickCount64() + 10000;
  for (;;) {
    DWORD starting = 0;
    for (DWORD id : OtherThreads())
      if (!Known(id)) starting = id;
    if (!starting) return;
    if (GetTickCount64() > deadline) {
      fprintf(stderr, "thread %lu was still starting 10 s after the tests ended\n", starting);
      return;
    }
    Sleep(1);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The test programs share one display and drive their windows with mouse messages. The real
  // pointer is kept in the corner, off their centred windows: under it, every window of another
  // program that comes or goes sends the window below a real move, which moves its hover.
  // Programs that use real input put the pointer where they need it; they run alone.
  SetCursorPos(0, 0);
  // Threads that came up before this program's own code may have started before the loader
  // called the notification above: they are not waited for.
  for (DWORD id : OtherThreads()) Remember(id);
  // Keep test output readable in the CTest log whatever the console code page is.
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> narrow;
  for (int i = 0; i < argc; ++i) {
    int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, s.data(), n, nullptr, nullptr);
    narrow.push_back(s);
  }
  std::vector<char*> ptrs;
  for (auto& s : narrow) ptrs.push_back(s.data());
  int n = argc;
  testing::InitGoogleTest(&n, ptrs.data());
  int result = RUN_ALL_TESTS();
  WaitForStartingThreads();
  return result;
}
