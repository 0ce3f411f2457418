// SHA-256 through Poco's engine. The system's CNG would do the same, but under Wine loading
// bcrypt.dll brings in GnuTLS and its libraries at start-up (some 1.3 MB and milliseconds of
// every start) for a hash that is taken only when an installer is checked.
#include "runtime/companion/Sha256.h"

#include <Poco/SHA2Engine.h>

#include <algorithm>
#include <vector>

namespace companion {

bool Sha256OfFile(HANDLE file, std::array<uint8_t, 32>& out) {
  LARGE_INTEGER zero = {};
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return false;
  Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
  std::vector<unsigned char> buf(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) return false;
    if (got == 0) break;
    engine.update(buf.data(), got);
  }
  const Poco::DigestEngine::Digest& digest = engine.digest();
  if (digest.size() != out.size()) return false;
  std::copy(digest.begin(), digest.end(), out.begin());
  return true;
}

}  // namespace companion
