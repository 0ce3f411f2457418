// Helpers of the companion library's tests: bounded waits, Windows paths of build folders, the
// library's uninstall-registry entries, and finding the windows a test must close.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace companion_test {

// Polls until the condition holds or the time is up; true when it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);
// A Unix path of the build as Wine sees it.
std::wstring WinePath(const std::string& unixPath);
std::wstring ExeFolder();
bool FileExists(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& data);

// An entry under the user's uninstall key, removed again by the destructor.
class UninstallEntry {
 public:
  UninstallEntry(const std::wstring& subkey, const std::wstring& name, const std::wstring& version,
                 const std::wstring& uninstallCommand = L"cmd /c exit 0");
  ~UninstallEntry();
  UninstallEntry(const UninstallEntry&) = delete;
  UninstallEntry& operator=(const UninstallEntry&) = delete;

 private:
  std::wstring m_path;
};
bool UninstallKeyExists(const std::wstring& subkey);

// Top-level window of this process or another with the class and a title containing text.
HWND FindWindowWithText(const wchar_t* className, const std::wstring& text);
// The text of a message box's static control.
std::wstring MessageBoxText(HWND box);

}  // namespace companion_test
