// Reading the uninstall registry.
#include "runtime/companion/InstalledPrograms.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <set>

#include "runtime/companion/Text.h"

namespace companion {

namespace {

// Turns the uninstall registry into an immutable snapshot of programs. Scan walks four places,
// opens each subkey through RegKey, drops entries that are not ordinary programs or were already
// seen, and gives each one kept a number from KeyFor. RegKey reads values leniently: what is
// missing or of the wrong type comes back as empty text or 0. Only the key table outlives a scan,
// guarded by its mutex, so later scans give the same identity the same number.
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class RegKey {
 public:
  RegKey() = default;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() {
    if (m_key) RegCloseKey(m_key);
  }
  // Use it once per object, since a second success would replace m_key without closing the first
  // key. The extra flags carry the registry view.
  bool Open(HKEY parent, const wchar_t* path, REGSAM extra) {
    return RegOpenKeyExW(parent, path, 0, KEY_READ | extra, &m_key) == ERROR_SUCCESS;
  }
  HKEY Get() const { return m_key; }

  std::wstring Text(const wchar_t* name) const {
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return {};
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0 || bytes > 65536) return {};
    // One spare character is added and the real size trimmed afterwards, because stored strings
    // may or may not end in a zero. "abc" with its zero takes 8 bytes: 5 characters are offered, 4
    // come back, and the loop below leaves 3.
    std::wstring out(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(out.size() * sizeof(wchar_t));
    if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(out.data()), &got) != ERROR_SUCCESS)
      return {};
    out.resize(got / sizeof(wchar_t));
    while (!out.empty() && out.back() == L'\0') out.pop_back();
    if (type == REG_EXPAND_SZ) {
      wchar_t expanded[4096];
      DWORD n = ExpandEnvironmentStringsW(out.c_str(), expanded, 4096);
      // The count includes the final zero; 0 means failure and more than 4096 means the buffer was
      // too small. In both cases the unexpanded text is kept.
      if (n > 0 && n <= 4096) out = expanded;
    }
    return out;
  }
  DWORD Number(const wchar_t* name) const {
    DWORD type = 0, value = 0, bytes = sizeof(value);
    if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD)
      return 0;
    return value;
  }

 private:
  HKEY m_key = nullptr;
};

// Keys of programs outside the catalogue, stable for the life of the process.
std::mutex g_keyLock;
std::map<std::wstring, int> g_keys;
int g_nextKey = 1000001;

// The lock spans lookup and insertion, so two scans at once cannot number one identity twice. The
// first identity gets 1000001, the next 1000002, and asking for the first again gives 1000001.
int KeyFor(const std::wstring& identity) {
  std::lock_guard<std::mutex> lock(g_keyLock);
  auto it = g_keys.find(identity);
  if (it != g_keys.end()) return it->second;
  int key = g_nextKey++;
  g_keys.emplace(identity, key);
  return key;
}

}  // namespace

std::shared_ptr<const InstalledPrograms> InstalledPrograms::Scan() {
  auto out = std::make_shared<InstalledPrograms>();
  struct Place {
    HKEY root;
    const wchar_t* rootName;
    REGSAM view;
    const wchar_t* viewName;
  };
  const Place places[] = {
      {HKEY_LOCAL_MACHINE, L"HKLM", KEY_WOW64_64KEY, L"64"},
      {HKEY_LOCAL_MACHINE, L"HKLM", KEY_WOW64_32KEY, L"32"},
      {HKEY_CURRENT_USER, L"HKCU", KEY_WOW64_64KEY, L"64"},
      {HKEY_CURRENT_USER, L"HKCU", KEY_WOW64_32KEY, L"32"},
  };
  // On a 32-bit system both views are the same key, and the user's key is shared by both views:
  // the same entry seen twice is kept once.
  std::set<std::wstring> seen;
  for (const Place& place : places) {
    RegKey list;
    if (!list.Open(place.root, kUninstallKey, place.view)) continue;
    for (DWORD i = 0;; ++i) {
      wchar_t name[256];
      DWORD len = 256;
      LONG rc = RegEnumKeyExW(list.Get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS) continue;
      RegKey entry;
      if (!entry.Open(list.Get(), name, place.view)) continue;
      InstalledProgram p;
      p.subkey = name;
      p.displayName = entry.Text(L"DisplayName");
      p.uninstall = entry.Text(L"UninstallString");
      p.quietUninstall = entry.Text(L"QuietUninstallString");
      // Entries without a name or an uninstall command, system components and updates of
      // other programs are not programs a user uninstalls.
      if (p.displayName.empty() || (p.uninstall.empty() && p.quietUninstall.empty())) continue;
      if (entry.Number(L"SystemComponent") == 1 || !entry.Text(L"ParentKeyName").empty()) continue;
      p.version = entry.Text(L"DisplayVersion");
      p.publisher = entry.Text(L"Publisher");
      p.installLocation = entry.Text(L"InstallLocation");
      p.displayIcon = entry.Text(L"DisplayIcon");
      // The registry value is in KiB. Widening before the multiplication matters: 5000000 * 1024
      // no longer fits 32 bits.
      p.sizeBytes = static_cast<int64_t>(entry.Number(L"EstimatedSize")) * 1024;
      // The view is left out here so that one entry seen through both views matches itself, while
      // the version and command keep apart different installs that share a subkey name. The 64-bit
      // view is scanned first, so its identity is the one that stays.
      std::wstring same = std::wstring(place.rootName) + L"|" + FoldCase(p.subkey) + L"|" + p.displayName + L"|" +
                          p.version + L"|" + p.uninstall;
      // Duplicates leave before KeyFor, so they use up no number.
      if (!seen.insert(same).second) continue;
      p.identity = std::wstring(place.rootName) + L"\\" + place.viewName + L"\\" + FoldCase(p.subkey);
      p.key = KeyFor(p.identity);
      out->m_programs.push_back(std::move(p));
    }
  }
  out->m_scannedAt = std::chrono::steady_clock::now();
  return out;
}

}  // namespace companion
