// CRegConfig: numbers and texts under one root key of the registry (the current user's), each
// call opening its sub-key and closing it again. The skin background is kept with it.
#pragma once

#include <windows.h>

#include "platform/framework/String.h"

class CRegConfig {
 public:
  explicit CRegConfig(HKEY root = HKEY_CURRENT_USER) : m_root(root) {}

  // The value when it exists with type REG_DWORD, else def.
  DWORD ReadDword(const wchar_t* subKey, const wchar_t* valueName, DWORD def);
  // The text when it fits a buffer of 128 characters with its terminator, else def.
  CString ReadString(const wchar_t* subKey, const wchar_t* valueName, const wchar_t* def);
  // 1 when done, 0 when the key can neither be opened nor created. A null text writes nothing.
  int WriteDword(const wchar_t* subKey, const wchar_t* valueName, DWORD value);
  int WriteString(const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text);

  static constexpr int kStringChars = 128;

 private:
  // Opens the sub-key for reading and writing; with create, makes it when missing.
  bool Open(const wchar_t* subKey, bool create);
  void Close();

  HKEY m_root = HKEY_CURRENT_USER;
  HKEY m_key = nullptr;  // open only during a call
};

// The skin background under HKEY_CURRENT_USER, "Software\Vandrel\DuiVision\Config".
extern const wchar_t kSkinConfigKey[];
