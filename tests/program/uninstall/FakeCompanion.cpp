// The uninstall page tests' Vandrel_Fun.dll: installed programs and packages the test sets,
// the queries the page made, and the uninstalls it asked for, whose end the test reports.
#include <windows.h>

#include <climits>
#include <vector>

#include "platform/Companion.h"

namespace {

std::vector<InstalledSoftRecord> g_installed;
std::vector<SoftRecord> g_packages;
int g_reported = INT_MIN;  // the count QuerySoftList reports; INT_MIN: what it wrote
std::vector<SoftQuery> g_queries;
struct Uninstall {
  int key;
  int quiet;
  CompanionDoneCallback done;
};
std::vector<Uninstall> g_uninstalls;

DWORD WINAPI DoneThread(LPVOID param) {
  reinterpret_cast<CompanionDoneCallback>(param)(0);
  return 0;
}

}  // namespace

extern "C" {

// Kind 4: "全部软件" with every installed program, then category 7 with its packages.
int __cdecl FakeGetCategoryList(int kind, int, int, SoftCategoryList* out) {
  if (kind != kCategoriesInstalled || !out) return 0;
  out->count = 2;
  out->categories[0] = SoftCategory{};
  out->categories[0].id = kAllInstalledCategoryId;
  out->categories[0].installedCount = static_cast<int32_t>(g_installed.size());
  lstrcpyW(out->categories[0].name, L"全部软件");
  out->categories[1] = SoftCategory{};
  out->categories[1].id = 7;
  out->categories[1].packageCount = static_cast<int32_t>(g_packages.size());
  out->categories[1].installedCount = static_cast<int32_t>(g_packages.size());
  lstrcpyW(out->categories[1].name, L"工具");
  return 1;
}

int __cdecl FakeQueryInstalledList(const SoftQuery* query, InstalledListResult* out) {
  g_queries.push_back(*query);
  out->count = 0;
  for (int i = 0; i < query->count && i < static_cast<int>(g_installed.size()); ++i)
    out->records[out->count++] = g_installed[i];
  return 1;
}

int __cdecl FakeQuerySoftList(const SoftQuery* query, SoftQueryResult* out) {
  g_queries.push_back(*query);
  int written = 0;
  for (int i = 0; i < query->count && i < kMaxQueryRecords && i < static_cast<int>(g_packages.size()); ++i)
    out->records[written++] = g_packages[i];
  out->count = g_reported != INT_MIN ? g_reported : written;
  out->total = static_cast<int32_t>(g_packages.size());
  return 1;
}

int __cdecl FakeStartUninstall(int key, int quiet, CompanionDoneCallback done) {
  g_uninstalls.push_back({key, quiet, done});
  return 1;
}

void __cdecl FakeReset() {
  g_installed.clear();
  g_packages.clear();
  g_reported = INT_MIN;
  g_queries.clear();
  g_uninstalls.clear();
}
void __cdecl FakeAddInstalled(const InstalledSoftRecord* record) { g_installed.push_back(*record); }
void __cdecl FakeAddPackage(const SoftRecord* record) { g_packages.push_back(*record); }
void __cdecl FakeSetReported(int reported) { g_reported = reported; }
int __cdecl FakeQueryCount() { return static_cast<int>(g_queries.size()); }
void __cdecl FakeLastQuery(SoftQuery* query) { *query = g_queries.empty() ? SoftQuery{} : g_queries.back(); }
// The number of uninstall requests; the last one's key and flag.
int __cdecl FakeUninstalls(int* key, int* quiet) {
  if (!g_uninstalls.empty()) {
    *key = g_uninstalls.back().key;
    *quiet = g_uninstalls.back().quiet;
  }
  return static_cast<int>(g_uninstalls.size());
}
// The last uninstall ends: its program leaves the lists, and its callback runs on a thread of
// its own, as the library's worker would call it. FALSE without a callback.
BOOL __cdecl FakeCompleteUninstall() {
  if (g_uninstalls.empty() || !g_uninstalls.back().done) return FALSE;
  const int key = g_uninstalls.back().key;
  for (size_t i = 0; i < g_installed.size(); ++i)
    if (g_installed[i].packageKey == key) g_installed.erase(g_installed.begin() + static_cast<long>(i--));
  for (size_t i = 0; i < g_packages.size(); ++i)
    if (g_packages[i].packageKey == key) g_packages.erase(g_packages.begin() + static_cast<long>(i--));
  HANDLE thread = CreateThread(nullptr, 0, DoneThread, reinterpret_cast<LPVOID>(g_uninstalls.back().done), 0, nullptr);
  if (!thread) return FALSE;
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  return TRUE;
}
}
