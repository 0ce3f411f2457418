// CRegConfig and the skin background key. Runs on the UI thread, like the toolkit's requests.
#include "pages/RegConfig.h"

// Reads and writes single registry values, with the key open only for the length of one call. Each
// public method goes through Open, which leaves the handle in m_key, and then Close, which clears
// it. Reads never create a key and fall back to the caller's default; writes create the key when
// it is missing. Since m_key is shared by all methods, one object serves one call at a time.
const wchar_t kSkinConfigKey[] = L"Software\\Vandrel\\DuiVision\\Config";

bool CRegConfig::Open(const wchar_t* subKey, bool create) {
  // Releases a handle that is still held, which the next open would overwrite.
  Close();
  if (RegOpenKeyExW(m_root, subKey, 0, KEY_READ | KEY_WRITE, &m_key) == ERROR_SUCCESS) return true;
  // Null is what tells Close that there is nothing to release.
  m_key = nullptr;
  if (!create) return false;
  HKEY created = nullptr;
  if (RegCreateKeyExW(m_root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &created,
                      nullptr) != ERROR_SUCCESS)
    return false;
  // The handle from creation is given up at once; m_key comes from the same open call as for an
  // existing key.
  RegCloseKey(created);
  if (RegOpenKeyExW(m_root, subKey, 0, KEY_READ | KEY_WRITE, &m_key) == ERROR_SUCCESS) return true;
  m_key = nullptr;
  return false;
}

void CRegConfig::Close() {
  if (m_key) RegCloseKey(m_key);
  m_key = nullptr;
}

DWORD CRegConfig::ReadDword(const wchar_t* subKey, const wchar_t* valueName, DWORD def) {
  if (!Open(subKey, false)) return def;
  DWORD value = 0, type = 0, size = sizeof value;
  LONG status = RegQueryValueExW(m_key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  Close();
  // A longer value fails the query and a shorter one fails the size test, so only a full four-byte
  // number is returned.
  return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : def;
}

CString CRegConfig::ReadString(const wchar_t* subKey, const wchar_t* valueName, const wchar_t* def) {
  if (!Open(subKey, false)) return CString(def);
  // The extra zeroed element ends a stored text that came without its terminator.
  wchar_t text[kStringChars + 1] = {};
  // The size is in bytes and leaves out the extra element: 128 * 2 = 256.
  DWORD type = 0, size = kStringChars * sizeof(wchar_t);
  LONG status = RegQueryValueExW(m_key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  Close();
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return CString(def);
  // The text and its terminator within 128 characters: a value that fills the buffer without
  // a terminator of its own is too long.
  const DWORD chars = size / sizeof(wchar_t);
  // A text of 127 characters with its terminator passes; 128 characters without one are refused.
  if (chars == kStringChars && text[kStringChars - 1] != 0) return CString(def);
  return CString(text);
}

int CRegConfig::WriteDword(const wchar_t* subKey, const wchar_t* valueName, DWORD value) {
  if (!Open(subKey, true)) return 0;
  RegSetValueExW(m_key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  Close();
  return 1;
}

int CRegConfig::WriteString(const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text) {
  if (!Open(subKey, true)) return 0;
  // With a null text the key is still created when missing, and the answer is 1. Otherwise the
  // byte count includes the terminator: "abc" is stored as 8 bytes.
  if (text)
    RegSetValueExW(m_key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(wcslen(text) * 2 + 2));
  Close();
  return 1;
}
