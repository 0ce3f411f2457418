// Loading of the download engine and resolution of its entry points by name.
#include "download/DownWrapper.h"

namespace {

// T is deduced from the member passed in, so the pointer takes whatever signature that member
// declares. Only the name string ties it to the export, and a string paired with the wrong member
// would still compile.
template <typename T>
void Resolve(HMODULE module, const char* name, T& pointer) {
  // The step through void* is there because some compilers warn about a direct cast between unlike
  // function pointer types.
  pointer = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

CDownWrapper::CDownWrapper(const wchar_t* libraryPath) {
  m_hModule = libraryPath ? LoadLibraryW(libraryPath) : nullptr;
  // No destructor runs after a throw from a constructor, but at this point no module is held that
  // would need freeing.
  if (!m_hModule) throw XLDL_LOAD_ERROR;
  Resolve(m_hModule, "XL_Init", XL_Init);
  Resolve(m_hModule, "XL_UnInit", XL_UnInit);
  Resolve(m_hModule, "XL_CreateTask", XL_CreateTask);
  Resolve(m_hModule, "XL_DeleteTask", XL_DeleteTask);
  Resolve(m_hModule, "XL_StartTask", XL_StartTask);
  Resolve(m_hModule, "XL_StopTask", XL_StopTask);
  Resolve(m_hModule, "XL_QueryTaskInfo", XL_QueryTaskInfo);
  Resolve(m_hModule, "XL_QueryTaskInfoEx", XL_QueryTaskInfoEx);
  Resolve(m_hModule, "XL_SetSpeedLimit", XL_SetSpeedLimit);
  Resolve(m_hModule, "XL_SetUploadSpeedLimit", XL_SetUploadSpeedLimit);
  Resolve(m_hModule, "XL_DelTempFile", XL_DelTempFile);
  Resolve(m_hModule, "XL_SetProxy", XL_SetProxy);
  Resolve(m_hModule, "XL_SetUserAgent", XL_SetUserAgent);
  Resolve(m_hModule, "XL_GetFileSizeWithUrl", XL_GetFileSizeWithUrl);
  Resolve(m_hModule, "XL_ParseThunderPrivateUrl", XL_ParseThunderPrivateUrl);
  Resolve(m_hModule, "XL_SetAdditionInfo", XL_SetAdditionInfo);
  Resolve(m_hModule, "XL_SetFileIdAndSize", XL_SetFileIdAndSize);
}

CDownWrapper::~CDownWrapper() {
  // Unloading leaves every resolved pointer dangling, so no engine call may be running or follow.
  if (m_hModule) FreeLibrary(m_hModule);
}
