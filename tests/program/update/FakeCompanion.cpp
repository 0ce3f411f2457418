// The update page tests' Vandrel_Fun.dll (see FakeCompanion.h). Used by the test's thread only.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/Companion.h"

namespace {

// Stands in for the companion library with file-wide state: the test's calls script the answers,
// and the page's calls read them and are logged for the test to inspect. The state lasts as long
// as the module stays loaded, so a test calls FakeReset before it adds records.
std::vector<SoftUpdateRecord> g_updates;
int g_reported = -1;
SoftQuery g_lastQuery{};
int g_queries = 0;
struct Run {
  std::wstring path;
  CompanionDoneCallback done;
};
std::vector<Run> g_runs;

}  // namespace

extern "C" {

int __cdecl FakeQueryUpdateList(const SoftQuery* query, SoftUpdateResult* out) {
  g_lastQuery = *query;
  ++g_queries;
  int written = 0;
  for (const SoftUpdateRecord& record : g_updates) {
    if (written >= kMaxQueryRecords) break;
    out->records[written++] = record;
  }
  // The count may disagree with the records written: with 50 added and 51 set, it says 51. A set
  // count of -1 means "not set".
  out->count = g_reported != -1 ? g_reported : written;
  return 1;
}

int __cdecl FakeGetLoadFlags() { return 0; }

int __cdecl FakeRunInstaller(const wchar_t* path, int, CompanionDoneCallback done) {
  g_runs.push_back({path ? path : L"", done});
  return 1;
}

void __cdecl FakeReset() {
  g_updates.clear();
  g_reported = -1;
  g_lastQuery = SoftQuery{};
  g_queries = 0;
  g_runs.clear();
}

void __cdecl FakeAddUpdate(const SoftUpdateRecord* record) { g_updates.push_back(*record); }

void __cdecl FakeSetReportedCount(int count) { g_reported = count; }

int __cdecl FakeUpdateQueries(SoftQuery* query) {
  if (query) *query = g_lastQuery;
  return g_queries;
}

int __cdecl FakeInstallerRuns(int index, wchar_t* path, int room, int* hadCallback) {
  // An index out of range leaves path and hadCallback untouched, yet the call count still comes
  // back.
  if (index >= 0 && index < static_cast<int>(g_runs.size())) {
    if (path && room > 0) lstrcpynW(path, g_runs[index].path.c_str(), room);
    if (hadCallback) *hadCallback = g_runs[index].done != nullptr;
  }
  return static_cast<int>(g_runs.size());
}

}  // extern "C"
