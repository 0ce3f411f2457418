// The tests' CA, which the TLS fixture makes, trusted by this Wine prefix: every test program
// that talks to the fixture's servers adds it first, so none depends on another having run.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <string>
#include <vector>

#include "tests/runtime/xldl/XlTestSupport.h"

namespace xltest {

// The tests' CA in the machine's "Root" store of this Wine prefix: the system then trusts the
// servers' certificates as it would a public CA's. Kept there (the same CA serves every run).
// A copy already there is left as it is: replacing it removes it for a moment, and a test
// program of these servers running beside this one may read the store just then and refuse them.
inline bool TrustTestCa() {
  std::vector<char> der;
  if (!ReadWholeFile(Env(L"VANDREL_HTTPS_STATE") + L"\\test-ca.der", &der) || der.empty()) return false;
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!root) return false;
  BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                static_cast<DWORD>(der.size()), CERT_STORE_ADD_NEW, nullptr);
  bool trusted = added || GetLastError() == static_cast<DWORD>(CRYPT_E_EXISTS);
  CertCloseStore(root, 0);
  return trusted;
}

}  // namespace xltest
