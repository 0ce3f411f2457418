// What the home page's script functions ask of the companion library and the download engine.
// The program's calls are the library's and the engine's (the task query through the download
// manager, creating and starting a task on the engine itself); tests put stand-ins in place.
#pragma once

#include "platform/Companion.h"
#include "platform/XlDownload.h"

struct ScriptBridgeCalls {
  int (*getSoftState)(int softId);
  int (*querySoftList)(const SoftQuery* query, SoftQueryResult* out);
  int (*launchSoft)(int key, int keyKind);
  int (*runInstaller)(const wchar_t* path, int reserved, CompanionDoneCallback done);
  // Fills status, which the caller prepared with XlPrepareTaskStatus.
  int (*queryTaskInfo)(XlTaskHandle task, XlTaskStatus* status);
  XlTaskHandle (*createTask)(const XlTaskRequest* request);  // 0 when refused
  BOOL (*startTask)(XlTaskHandle task);
};

// Puts calls in place (null: the program's own) and returns the ones in place before.
const ScriptBridgeCalls* SetScriptBridgeCalls(const ScriptBridgeCalls* calls);
