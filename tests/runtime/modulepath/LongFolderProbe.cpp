// Run by long_folder.sh from a folder whose path is longer than MAX_PATH. It writes what each
// reader of the executable's folder gives into "probe.txt" in the folder it found (so that the
// file lands beside the probe only when that folder is whole), one line each, UTF-8:
//   folder <ExecutableFolder()>
//   toolkit <DuiSystem::GetExePath()>
//   moduledir <GetModuleDir's answer> <its buffer>
#include <windows.h>

#include <string>

#include "platform/ModulePath.h"
#include "platform/toolkit/DuiSystem.h"
#include "src/OtherFun.h"

int wmain() {
  const std::wstring folder = vandrel::ExecutableFolder();
  if (folder.empty()) return 2;
  wchar_t dir[MAX_PATH];
  wmemset(dir, L'#', MAX_PATH);
  const int answer = GetModuleDir(dir);
  dir[MAX_PATH - 1] = 0;
  const std::wstring text = L"folder " + folder + L"\ntoolkit " + DuiSystem::GetExePath().GetString() +
                            L"\nmoduledir " + std::to_wstring(answer) + L" " + dir + L"\n";
  // Past MAX_PATH the system takes a path only in its long form.
  const std::wstring out = (folder.compare(0, 4, L"\\\\?\\") == 0 ? folder : L"\\\\?\\" + folder) + L"probe.txt";
  HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  const std::string utf8 = WideToUtf8String(text.c_str());
  DWORD written = 0;
  const BOOL ok = WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == utf8.size() ? 0 : 4;
}
