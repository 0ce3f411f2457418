// Site settings read from the per-user registry, with loopback defaults.
#include "pages/SiteSettings.h"

#include <windows.h>

namespace {

constexpr const wchar_t* kSettingsKey = L"Software\\ZoVandrel";

// The REG_SZ value, or empty when it is missing, of another type, empty or too long.
CString ReadUserString(const wchar_t* valueName) {
  wchar_t buffer[2048] = {};
  DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
  LONG rc = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return CString();
  return CString(buffer);
}

}  // namespace

CString GetSiteBaseUrl() {
  CString url = ReadUserString(L"SiteUrl");
  if (url.IsEmpty()) url = L"http://127.0.0.1:8790";
  // The companion library joins its paths to the base with a slash of its own.
  int length = url.GetLength();
  while (length > 0 && url[length - 1] == L'/') --length;
  return CString(url.GetString(), length);
}

CString GetHomePageUrl() {
  CString url = ReadUserString(L"HomeUrl");
  if (url.IsEmpty()) url = L"http://127.0.0.1:8790/home/index.html";
  return url;
}
