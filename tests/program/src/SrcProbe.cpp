// A helper program that the tests copy to places they cannot run from themselves (a drive
// root, a folder with a Chinese name). It writes its answer (UTF-8) into the file argument 1:
//   probe OUT              what GetModuleDir gives;
//   probe OUT setting DIR  writes DIR into the Setting.xml beside it and reads it back.
#include <windows.h>

#include <string>

#include "src/OtherFun.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::string text;
  if (argc == 4 && std::wstring(argv[2]) == L"setting") {
    WriteSettingDownLoadPath(argv[3]);
    text = WideToUtf8String(ReadSettingDownLoadPath().GetString());
  } else {
    wchar_t dir[MAX_PATH] = {};
    GetModuleDir(dir);
    text = WideToUtf8String(dir);
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 4;
}
