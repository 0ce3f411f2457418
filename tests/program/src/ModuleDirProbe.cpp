// Writes what GetModuleDir gives for this executable (UTF-8) into the file named by argument 1;
// the tests copy it to places they cannot run themselves from, such as a drive root.
#include <windows.h>

#include "src/OtherFun.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  wchar_t dir[MAX_PATH] = {};
  GetModuleDir(dir);
  std::string text = WideToUtf8String(dir);
  HANDLE file = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 4;
}
