// Loads the download engine xldl.dll from a full path and holds its entry points. A name the
// library does not export leaves its pointer null; callers test each pointer before use.
#pragma once

#include <windows.h>

#include "platform/XlDownload.h"

// Thrown by the constructor when the library cannot be loaded.
#define XLDL_LOAD_ERROR L"can not load xldl.dll"

class CDownWrapper {
 public:
  // Throws the wide text XLDL_LOAD_ERROR (const wchar_t*) when the library cannot be loaded.
  explicit CDownWrapper(const wchar_t* libraryPath);
  virtual ~CDownWrapper();

  CDownWrapper(const CDownWrapper&) = delete;
  CDownWrapper& operator=(const CDownWrapper&) = delete;

  HMODULE m_hModule = nullptr;
  PFN_XL_Init XL_Init = nullptr;
  PFN_XL_UnInit XL_UnInit = nullptr;
  PFN_XL_CreateTask XL_CreateTask = nullptr;
  PFN_XL_DeleteTask XL_DeleteTask = nullptr;
  PFN_XL_StartTask XL_StartTask = nullptr;
  PFN_XL_StopTask XL_StopTask = nullptr;
  PFN_XL_QueryTaskInfo XL_QueryTaskInfo = nullptr;
  PFN_XL_QueryTaskInfoEx XL_QueryTaskInfoEx = nullptr;
  PFN_XL_SetSpeedLimit XL_SetSpeedLimit = nullptr;
  PFN_XL_SetUploadSpeedLimit XL_SetUploadSpeedLimit = nullptr;
  PFN_XL_DelTempFile XL_DelTempFile = nullptr;
  PFN_XL_SetProxy XL_SetProxy = nullptr;
  PFN_XL_SetUserAgent XL_SetUserAgent = nullptr;
  PFN_XL_GetFileSizeWithUrl XL_GetFileSizeWithUrl = nullptr;
  PFN_XL_ParseThunderPrivateUrl XL_ParseThunderPrivateUrl = nullptr;
  PFN_XL_SetAdditionInfo XL_SetAdditionInfo = nullptr;
  PFN_XL_SetFileIdAndSize XL_SetFileIdAndSize = nullptr;
};
