// The entry points of xldl.dll, exported by name. No C++ exception leaves the library: each
// entry point answers failure instead.
#include <windows.h>

#include "platform/XlDownload.h"
#include "runtime/xldl/Engine.h"

// Exposes the engine to C callers: each function hands its arguments to Engine::Instance() and
// turns the bool it gets back into a BOOL, while task creation passes the handle through. The call
// sits in a lambda run by Guarded, so whatever Instance() itself throws is covered too. No state
// is kept here.
#define XLDL_EXPORT extern "C" __declspec(dllexport)

namespace {

// The type of failure is taken from what body returns, so a plain 0 or FALSE converts to it and
// both paths return the same type.
template <typename F>
auto Guarded(F body, decltype(body()) failure) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace

XLDL_EXPORT BOOL WINAPI XL_Init() {
  return Guarded([] { return Engine::Instance().Init() ? TRUE : FALSE; }, FALSE);
}

XLDL_EXPORT BOOL WINAPI XL_UnInit() {
  return Guarded([] { return Engine::Instance().UnInit() ? TRUE : FALSE; }, FALSE);
}

// 0 can mean failure because the engine's handle counter starts at 1. The null test must come
// first, since the lambda dereferences request.
XLDL_EXPORT XlTaskHandle WINAPI XL_CreateTask(const XlTaskRequest* request) {
  if (!request) return 0;
  return Guarded([request] { return Engine::Instance().CreateTask(*request); }, 0);
}

XLDL_EXPORT BOOL WINAPI XL_DeleteTask(XlTaskHandle task) {
  return Guarded([task] { return Engine::Instance().DeleteTask(task) ? TRUE : FALSE; }, FALSE);
}

XLDL_EXPORT BOOL WINAPI XL_StartTask(XlTaskHandle task) {
  return Guarded([task] { return Engine::Instance().StartTask(task) ? TRUE : FALSE; }, FALSE);
}

XLDL_EXPORT BOOL WINAPI XL_StopTask(XlTaskHandle task) {
  return Guarded([task] { return Engine::Instance().StopTask(task) ? TRUE : FALSE; }, FALSE);
}

XLDL_EXPORT BOOL WINAPI XL_QueryTaskInfoEx(XlTaskHandle task, XlTaskStatus* status) {
  if (!status) return FALSE;
  return Guarded([task, status] { return Engine::Instance().QueryTask(task, status) ? TRUE : FALSE; }, FALSE);
}

XLDL_EXPORT BOOL WINAPI XL_DelTempFile(const XlTaskRequest* request) {
  if (!request) return FALSE;
  return Guarded([request] { return Engine::Instance().DeleteTempFile(*request) ? TRUE : FALSE; }, FALSE);
}

// A negative limit is refused here because the limiter would clamp it to 0, which lifts the limit,
// and the caller would be told of success. 0 is accepted and means no limit; 512 becomes 524288
// bytes per second.
XLDL_EXPORT BOOL WINAPI XL_SetSpeedLimit(int kibPerSecond) {
  if (kibPerSecond < 0) return FALSE;
  return Guarded(
      [kibPerSecond] {
        Engine::Instance().SetSpeedLimit(kibPerSecond);
        return TRUE;
      },
      FALSE);
}

XLDL_EXPORT BOOL WINAPI XL_SetUserAgent(const wchar_t* userAgent) {
  return Guarded([userAgent] { return Engine::Instance().SetUserAgent(userAgent) ? TRUE : FALSE; }, FALSE);
}

XLDL_EXPORT BOOL WINAPI XL_SetProxy(const wchar_t* proxy) {
  return Guarded([proxy] { return Engine::Instance().SetProxy(proxy) ? TRUE : FALSE; }, FALSE);
}

XLDL_EXPORT BOOL WINAPI XL_GetFileSizeWithUrl(const wchar_t* url, LONGLONG* size) {
  return Guarded([url, size] { return Engine::Instance().GetFileSize(url, size) ? TRUE : FALSE; }, FALSE);
}
