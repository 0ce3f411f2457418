// The update page tests' Vandrel_Fun.dll: answers the update list from records the test adds
// and records the installs the page asks for. The test reaches it by the named entry points
// below, from the same loaded module as the page.
#pragma once

#include <windows.h>

#include "platform/Companion.h"

struct FakeCompanionApi {
  void(__cdecl* Reset)();
  void(__cdecl* AddUpdate)(const SoftUpdateRecord* record);
  // The record count QueryUpdateList writes; -1: as many as were added (at most 50 records).
  void(__cdecl* SetReportedCount)(int count);
  // The number of QueryUpdateList calls; the last query into query when not null.
  int(__cdecl* UpdateQueries)(SoftQuery* query);
  // The number of RunInstaller calls; the path of call number index (from 0) into path.
  int(__cdecl* InstallerRuns)(int index, wchar_t* path, int room, int* hadCallback);

  // Resolves the entry points in the Vandrel_Fun.dll beside the test; FALSE when missing.
  BOOL Load();
};
