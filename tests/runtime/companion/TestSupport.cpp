// Helpers of the companion library's tests.
#include "tests/runtime/companion/TestSupport.h"

#include <thread>
#include <vector>

namespace companion_test {

// Gives the tests bounded waiting, whole-file access, temporary uninstall entries in the current
// user's registry, and window lookup. WaitFor checks the condition before the clock, so it is
// tried at least once even with a zero limit, then again about every 50 ms. The window functions
// hand a result object to their enumeration callbacks through LPARAM and read it when the
// enumeration returns.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Z: is Wine's usual drive for the Unix root: "/a/b" becomes "Z:\a\b". Each byte becomes one
// character, so the path must be ASCII.
std::wstring WinePath(const std::string& unixPath) {
  std::wstring out = L"Z:";
  for (char c : unixPath) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

// Returns no trailing separator; callers add their own before a file name.
std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  return s.substr(0, s.find_last_of(L"\\/"));
}

// True for a folder as well.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A missing file and an empty one both give an empty string; FileExists tells them apart.
std::string ReadFileBytes(const std::wstring& path) {
  // Sharing for writing lets the file be opened while another handle has it open for writing.
  HANDLE f =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof(buf), &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(f);
  return out;
}

bool WriteFileBytes(const std::wstring& path, const std::string& data) {
  // Replaces whatever the file held before.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool ok = WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &wrote, nullptr) && wrote == data.size();
  CloseHandle(f);
  return ok;
}

namespace {
const wchar_t kUninstall[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
}

UninstallEntry::UninstallEntry(const std::wstring& subkey, const std::wstring& name, const std::wstring& version,
                               const std::wstring& uninstallCommand)
    : m_path(kUninstall + subkey) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  auto set = [&](const wchar_t* value, const std::wstring& text) {
    // REG_SZ data is counted in bytes with its terminator: "1.0" is stored as 8 bytes.
    RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  };
  set(L"DisplayName", name);
  set(L"DisplayVersion", version);
  set(L"Publisher", L"Vandrel tests");
  set(L"UninstallString", uninstallCommand);
  RegCloseKey(key);
}

// RegDeleteKeyW removes a key only when it has no subkeys, so tests must not leave any below this
// one.
UninstallEntry::~UninstallEntry() { RegDeleteKeyW(HKEY_CURRENT_USER, m_path.c_str()); }

bool UninstallKeyExists(const std::wstring& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (kUninstall + subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

namespace {
struct Search {
  const wchar_t* className;
  std::wstring text;
  HWND found = nullptr;
};
BOOL CALLBACK EnumProc(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  wchar_t cls[64] = {}, title[512] = {};
  GetClassNameW(hwnd, cls, 64);
  GetWindowTextW(hwnd, title, 512);
  // The class must match exactly, the title only contain the text; an empty text matches any
  // title.
  if (lstrcmpW(cls, s->className) == 0 && std::wstring(title).find(s->text) != std::wstring::npos) {
    s->found = hwnd;
    // Stops the enumeration, so the first match is the one kept.
    return FALSE;
  }
  return TRUE;
}
BOOL CALLBACK ChildText(HWND hwnd, LPARAM lp) {
  wchar_t cls[64] = {}, text[2048] = {};
  GetClassNameW(hwnd, cls, 64);
  // The texts of several static controls are joined in enumeration order without a separator.
  if (lstrcmpiW(cls, L"Static") == 0) {
    GetWindowTextW(hwnd, text, 2048);
    *reinterpret_cast<std::wstring*>(lp) += text;
  }
  return TRUE;
}
}  // namespace

HWND FindWindowWithText(const wchar_t* className, const std::wstring& text) {
  Search s{className, text};
  // The return value is no use here, as it is also FALSE when the callback stops early; found
  // stays null if nothing matched.
  EnumWindows(EnumProc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::wstring MessageBoxText(HWND box) {
  std::wstring text;
  EnumChildWindows(box, ChildText, reinterpret_cast<LPARAM>(&text));
  return text;
}

}  // namespace companion_test
