// SHA-256 through CNG (bcrypt).
#include "runtime/companion/Sha256.h"

#include <bcrypt.h>

#include <vector>

namespace companion {

namespace {

struct AlgHandle {
  BCRYPT_ALG_HANDLE h = nullptr;
  ~AlgHandle() {
    if (h) BCryptCloseAlgorithmProvider(h, 0);
  }
};
struct HashHandle {
  BCRYPT_HASH_HANDLE h = nullptr;
  ~HashHandle() {
    if (h) BCryptDestroyHash(h);
  }
};

bool Ok(NTSTATUS s) { return s >= 0; }

}  // namespace

bool Sha256OfFile(HANDLE file, std::array<uint8_t, 32>& out) {
  AlgHandle alg;
  HashHandle hash;
  if (!Ok(BCryptOpenAlgorithmProvider(&alg.h, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return false;
  if (!Ok(BCryptCreateHash(alg.h, &hash.h, nullptr, 0, nullptr, 0, 0))) return false;
  LARGE_INTEGER zero = {};
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return false;
  std::vector<UCHAR> buf(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) return false;
    if (got == 0) break;
    if (!Ok(BCryptHashData(hash.h, buf.data(), got, 0))) return false;
  }
  return Ok(BCryptFinishHash(hash.h, out.data(), static_cast<ULONG>(out.size()), 0));
}

}  // namespace companion
