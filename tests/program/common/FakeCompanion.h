// The page tests' Vandrel_Fun.dll: answers the catalogue's queries from packages the test adds
// and the update list from update records it adds, gives the states the test sets, and records
// the installs and opens the pages ask for. The test reaches it by the named entry points below,
// from the same loaded module as the pages.
#pragma once

#include <windows.h>

#include "platform/Companion.h"

struct FakeCompanionApi {
  void(__cdecl* Reset)();
  // Appended to the one list every by-category query slices (first index, count).
  void(__cdecl* AddPackage)(const SoftRecord* record);
  // ok: QuerySoftList's result; reported: the record count it writes, -1 for what the slice has.
  void(__cdecl* SetQueryAnswer)(int ok, int reported);
  void(__cdecl* SetState)(int softId, int state);  // default 8
  void(__cdecl* LastQuery)(SoftQuery* query);
  int(__cdecl* QueryCalls)();
  // Appended to the list QueryUpdateList answers with.
  void(__cdecl* AddUpdate)(const SoftUpdateRecord* record);
  // The record count QueryUpdateList writes; -1: as many as were added (at most 50 records).
  void(__cdecl* SetReportedCount)(int count);
  // The number of QueryUpdateList calls; the last query into query when not null.
  int(__cdecl* UpdateQueries)(SoftQuery* query);
  // The number of RunInstaller calls; the path of call number index (from 0) into path.
  int(__cdecl* InstallerRuns)(int index, wchar_t* path, int room, int* hadCallback);
  // Calls the last install's completion callback on a thread of its own and waits for it.
  // FALSE without a callback.
  BOOL(__cdecl* CompleteInstall)();
  int(__cdecl* Launches)(int* lastKey, int* lastKind);

  // Resolves the entry points in the Vandrel_Fun.dll beside the test; FALSE when missing.
  BOOL Load();
};
