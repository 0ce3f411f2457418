// The full path of a module and the executable's folder, read whole whatever their length, up
// to the system's longest path (32,767 characters). Header-only: the program and every module
// of the application folder compile their own copy (each DLL links its own static runtime).
#pragma once

#include <windows.h>

#include <string>

namespace vandrel {

// The longest path the system hands out, in characters, without its terminator.
constexpr DWORD kLongestPath = 32767;

// GetModuleFileNameW's shape, so that a test can hand in its own.
using ModuleFileNameReader = DWORD(WINAPI*)(HMODULE module, LPWSTR name, DWORD room);

// The module's full path (null: the executable), asked for with a buffer that grows until the
// path fits. Empty when the system fails or the path is longer than kLongestPath: never a cut
// path (a cut answer fills the buffer, terminated or not, depending on the system).
inline std::wstring ReadModulePath(HMODULE module, ModuleFileNameReader read) {
  std::wstring path;
  for (DWORD room = MAX_PATH;;) {
    path.assign(room, L'\0');
    DWORD n = read(module, path.data(), room);
    if (n == 0) return std::wstring();
    if (n < room) {
      path.resize(n);
      return path;
    }
    if (room > kLongestPath) return std::wstring();
    room = room * 2 > kLongestPath + 1 ? kLongestPath + 1 : room * 2;
  }
}

inline std::wstring ModulePath(HMODULE module = nullptr) { return ReadModulePath(module, &GetModuleFileNameW); }

// The folder of a module path, with its trailing backslash ("C:\app\"; "C:\" in a drive's
// root); empty when the path has no backslash (an empty path included).
inline std::wstring FolderOfModulePath(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The executable's folder with its trailing backslash; empty when it cannot be read whole.
inline std::wstring ExecutableFolder() { return FolderOfModulePath(ModulePath()); }

}  // namespace vandrel
