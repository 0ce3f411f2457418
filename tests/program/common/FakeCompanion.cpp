// The page tests' Vandrel_Fun.dll (see FakeCompanion.h). Single-threaded use by the test, except
// CompleteInstall's callback thread, which the caller waits for. The catalogue's queries and the
// update list keep answers and counts of their own.
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Companion.h"

namespace {

// Plays the companion library for the pages and, through a second set of exports, lets the test
// script its answers and read back what was asked. Both sides meet in the variables below, which
// last as long as the module stays loaded, so FakeReset has to run before a test relies on counts
// or defaults. Queries and launches are answered at once. An install is only noted, and its
// completion callback waits until the test calls FakeCompleteInstall.
std::vector<SoftRecord> g_packages;
std::map<int, int> g_states;
int g_queryOk = 1;
int g_reported = -1;
SoftQuery g_lastQuery{};
int g_queryCalls = 0;
std::vector<SoftUpdateRecord> g_updates;
int g_updateReported = -1;
SoftQuery g_lastUpdateQuery{};
int g_updateQueries = 0;
struct Run {
  std::wstring path;
  CompanionDoneCallback done;
};
std::vector<Run> g_runs;
int g_launches = 0;
int g_lastLaunchKey = 0;
int g_lastLaunchKind = -1;

DWORD WINAPI CallbackThread(LPVOID param) {
  auto done = reinterpret_cast<CompanionDoneCallback>(param);
  done(0);
  return 0;
}

}  // namespace

extern "C" {

// Answers with the slice the query asks for, cut at kMaxQueryRecords. With 7 packages, first 5 and
// count 4, it writes packages 5 and 6, count 2 and total 7. A negative first gives no records.
int __cdecl FakeQuerySoftList(const SoftQuery* query, SoftQueryResult* out) {
  g_lastQuery = *query;
  ++g_queryCalls;
  // The query is noted and counted before this, so a refused call still shows in FakeQueryCalls;
  // out is left untouched.
  if (!g_queryOk) return 0;
  int written = 0;
  for (int i = query->first;
       i >= 0 && i < static_cast<int>(g_packages.size()) && written < kMaxQueryRecords && written < query->count; ++i)
    out->records[written++] = g_packages[i];
  // The scripted count replaces only this number, so it can differ from the records really
  // written.
  out->count = g_reported >= 0 ? g_reported : written;
  out->total = static_cast<int32_t>(g_packages.size());
  return 1;
}

// Ignores the query's first and count: every call returns the list from its start.
int __cdecl FakeQueryUpdateList(const SoftQuery* query, SoftUpdateResult* out) {
  g_lastUpdateQuery = *query;
  ++g_updateQueries;
  int written = 0;
  for (const SoftUpdateRecord& record : g_updates) {
    if (written >= kMaxQueryRecords) break;
    out->records[written++] = record;
  }
  // Only -1 means the true count here; any other negative number goes to the page as it is, unlike
  // in FakeQuerySoftList.
  out->count = g_updateReported != -1 ? g_updateReported : written;
  return 1;
}

int __cdecl FakeGetSoftState(int softId) {
  auto it = g_states.find(softId);
  return it == g_states.end() ? kSoftNotInstalled : it->second;
}

int __cdecl FakeGetLoadFlags() { return 0; }

int __cdecl FakeLaunchSoft(int key, int kind) {
  ++g_launches;
  g_lastLaunchKey = key;
  g_lastLaunchKind = kind;
  return 1;
}

int __cdecl FakeRunInstaller(const wchar_t* path, int, CompanionDoneCallback done) {
  g_runs.push_back({path ? path : L"", done});
  return 1;
}

void __cdecl FakeReset() {
  g_packages.clear();
  g_states.clear();
  g_queryOk = 1;
  g_reported = -1;
  g_lastQuery = SoftQuery{};
  g_queryCalls = 0;
  g_updates.clear();
  g_updateReported = -1;
  g_lastUpdateQuery = SoftQuery{};
  g_updateQueries = 0;
  g_runs.clear();
  g_launches = 0;
  g_lastLaunchKey = 0;
  g_lastLaunchKind = -1;
}

void __cdecl FakeAddPackage(const SoftRecord* record) { g_packages.push_back(*record); }

void __cdecl FakeSetQueryAnswer(int ok, int reported) {
  g_queryOk = ok;
  g_reported = reported;
}

void __cdecl FakeSetState(int softId, int state) { g_states[softId] = state; }

void __cdecl FakeLastQuery(SoftQuery* query) { *query = g_lastQuery; }

int __cdecl FakeQueryCalls() { return g_queryCalls; }

void __cdecl FakeAddUpdate(const SoftUpdateRecord* record) { g_updates.push_back(*record); }

void __cdecl FakeSetReportedCount(int count) { g_updateReported = count; }

int __cdecl FakeUpdateQueries(SoftQuery* query) {
  if (query) *query = g_lastUpdateQuery;
  return g_updateQueries;
}

// An index outside the list, such as -1, leaves path and hadCallback as they were and still
// returns the number of runs.
int __cdecl FakeInstallerRuns(int index, wchar_t* path, int room, int* hadCallback) {
  if (index >= 0 && index < static_cast<int>(g_runs.size())) {
    if (path && room > 0) lstrcpynW(path, g_runs[index].path.c_str(), room);
    if (hadCallback) *hadCallback = g_runs[index].done != nullptr;
  }
  return static_cast<int>(g_runs.size());
}

// The run stays in the list, so a second call runs the same callback again.
BOOL __cdecl FakeCompleteInstall() {
  if (g_runs.empty() || !g_runs.back().done) return FALSE;
  HANDLE thread = CreateThread(nullptr, 0, &CallbackThread, reinterpret_cast<LPVOID>(g_runs.back().done), 0, nullptr);
  if (!thread) return FALSE;
  // The calling thread handles no messages during this endless wait, so a callback that sends a
  // message to one of its windows would never return.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return TRUE;
}

int __cdecl FakeLaunches(int* lastKey, int* lastKind) {
  if (lastKey) *lastKey = g_lastLaunchKey;
  if (lastKind) *lastKind = g_lastLaunchKind;
  return g_launches;
}

}  // extern "C"
