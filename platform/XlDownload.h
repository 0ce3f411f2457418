// The download engine xldl.dll as the program meets it: the task request and task status
// records (byte formats of a 32-bit process, UTF-16 texts) and the types of its entry points,
// which the engine exports by name and the program resolves with GetProcAddress.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The integer the engine hands out for a task; 0 means none.
typedef int XlTaskHandle;

// Engine task states.
enum XlTaskState : int {
  XL_STATE_FAILED = 1,
  XL_STATE_STOPPED = 2,  // also the value a status record holds before the engine fills it
  XL_STATE_DOWNLOADING = 3,
  XL_STATE_FINISHED = 4,
  XL_STATE_STOPPING = 5,  // stop requested; connections are winding down
  XL_STATE_STARTING = 6,  // reserved for a task between two runs; waited on like 5
};

#pragma pack(push, 1)

// A task request: filled with zeros, then the five fixed values (XlPrepareTaskRequest), then
// the texts. Each text is zero-terminated inside its field.
struct XlTaskRequest {
  int32_t reserved0 = 0;
  wchar_t url[2084] = {};
  wchar_t secondUrl[6180] = {};  // filled only by downloads a web page starts
  wchar_t fileName[520] = {};    // plain file name inside the save folder
  wchar_t saveDir[262] = {};
  int32_t reserved18096 = 0;
  uint8_t reserved18100[256] = {};
  int32_t fixed18356 = 0;  // 0
  int32_t fixed18360 = 0;  // 5
  int32_t fixed18364 = 0;  // 0
  int32_t fixed18368 = 0;  // 1
  uint8_t reserved18372[8192] = {};
};

// The engine's report on one task. Callers fill it with zeros and state 2 before a query
// (XlPrepareTaskStatus); the engine leaves it untouched when it does not know the task.
struct XlTaskStatus {
  int32_t state = XL_STATE_STOPPED;
  int32_t reserved4 = 0;
  wchar_t fileName[528] = {};
  float progress = 0.0f;  // 0 to 1; 0 while the size is unknown
  uint8_t reserved1068[96] = {};
  uint8_t reserved1164 = 0;
  float reserved1165 = 0.0f;
  uint8_t reserved1169[260] = {};
};

#pragma pack(pop)

static_assert(sizeof(XlTaskRequest) == 26564, "XlTaskRequest size");
static_assert(offsetof(XlTaskRequest, reserved0) == 0, "XlTaskRequest offset 0");
static_assert(offsetof(XlTaskRequest, url) == 4, "XlTaskRequest url");
static_assert(offsetof(XlTaskRequest, secondUrl) == 4172, "XlTaskRequest secondUrl");
static_assert(offsetof(XlTaskRequest, fileName) == 16532, "XlTaskRequest fileName");
static_assert(offsetof(XlTaskRequest, saveDir) == 17572, "XlTaskRequest saveDir");
static_assert(offsetof(XlTaskRequest, reserved18096) == 18096, "XlTaskRequest 18096");
static_assert(offsetof(XlTaskRequest, reserved18100) == 18100, "XlTaskRequest 18100");
static_assert(offsetof(XlTaskRequest, fixed18356) == 18356, "XlTaskRequest 18356");
static_assert(offsetof(XlTaskRequest, fixed18360) == 18360, "XlTaskRequest 18360");
static_assert(offsetof(XlTaskRequest, fixed18364) == 18364, "XlTaskRequest 18364");
static_assert(offsetof(XlTaskRequest, fixed18368) == 18368, "XlTaskRequest 18368");
static_assert(offsetof(XlTaskRequest, reserved18372) == 18372, "XlTaskRequest 18372");

static_assert(sizeof(XlTaskStatus) == 1429, "XlTaskStatus size");
static_assert(offsetof(XlTaskStatus, state) == 0, "XlTaskStatus state");
static_assert(offsetof(XlTaskStatus, reserved4) == 4, "XlTaskStatus 4");
static_assert(offsetof(XlTaskStatus, fileName) == 8, "XlTaskStatus fileName");
static_assert(offsetof(XlTaskStatus, progress) == 1064, "XlTaskStatus progress");
static_assert(offsetof(XlTaskStatus, reserved1068) == 1068, "XlTaskStatus 1068");
static_assert(offsetof(XlTaskStatus, reserved1164) == 1164, "XlTaskStatus 1164");
static_assert(offsetof(XlTaskStatus, reserved1165) == 1165, "XlTaskStatus 1165");
static_assert(offsetof(XlTaskStatus, reserved1169) == 1169, "XlTaskStatus 1169");

// Zero-fills a request and sets its five fixed values.
inline void XlPrepareTaskRequest(XlTaskRequest* request) {
  *request = XlTaskRequest{};
  request->reserved18096 = 0;
  request->fixed18356 = 0;
  request->fixed18360 = 5;
  request->fixed18364 = 0;
  request->fixed18368 = 1;
}

// Zero-fills a status record and presets its state to 2.
inline void XlPrepareTaskStatus(XlTaskStatus* status) {
  *status = XlTaskStatus{};
  status->state = XL_STATE_STOPPED;
}

// Entry points, resolved by name. Every one returns non-zero on success unless said otherwise.
typedef BOOL(WINAPI* PFN_XL_Init)();
typedef BOOL(WINAPI* PFN_XL_UnInit)();
typedef XlTaskHandle(WINAPI* PFN_XL_CreateTask)(const XlTaskRequest* request);  // 0 on failure
typedef BOOL(WINAPI* PFN_XL_DeleteTask)(XlTaskHandle task);
typedef BOOL(WINAPI* PFN_XL_StartTask)(XlTaskHandle task);
typedef BOOL(WINAPI* PFN_XL_StopTask)(XlTaskHandle task);
typedef BOOL(WINAPI* PFN_XL_QueryTaskInfo)(XlTaskHandle task, XlTaskStatus* status);
typedef BOOL(WINAPI* PFN_XL_QueryTaskInfoEx)(XlTaskHandle task, XlTaskStatus* status);
// Limit of all downloads together, in KiB per second; 0 removes the limit.
typedef BOOL(WINAPI* PFN_XL_SetSpeedLimit)(int kibPerSecond);
typedef BOOL(WINAPI* PFN_XL_SetUploadSpeedLimit)(int kibPerSecond);
// Removes the temporary file and its resume file named by fileName and saveDir of the request.
typedef BOOL(WINAPI* PFN_XL_DelTempFile)(const XlTaskRequest* request);
// "host:port" for an HTTP proxy; null or empty goes back to the user's system settings.
typedef BOOL(WINAPI* PFN_XL_SetProxy)(const wchar_t* proxy);
typedef BOOL(WINAPI* PFN_XL_SetUserAgent)(const wchar_t* userAgent);
// Asks the server for the size of the file behind url; blocks until it answers.
typedef BOOL(WINAPI* PFN_XL_GetFileSizeWithUrl)(const wchar_t* url, LONGLONG* size);
typedef BOOL(WINAPI* PFN_XL_ParseThunderPrivateUrl)(const wchar_t* privateUrl, wchar_t* url, int urlChars);
typedef BOOL(WINAPI* PFN_XL_SetAdditionInfo)(XlTaskHandle task, const void* info);
typedef BOOL(WINAPI* PFN_XL_SetFileIdAndSize)(XlTaskHandle task, const char* fileId, LONGLONG size);
