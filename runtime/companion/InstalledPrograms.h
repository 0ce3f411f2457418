// The programs that the system's uninstall registry lists (machine and user, both registry
// views), read in one pass into a snapshot that queries share.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace companion {

struct InstalledProgram {
  std::wstring identity;  // root, view and subkey: what tells two entries apart
  std::wstring subkey;    // the subkey's name
  std::wstring displayName, version, publisher, installLocation, displayIcon;
  std::wstring uninstall, quietUninstall;
  int64_t sizeBytes = 0;
  int key = 0;  // package key of a program outside the catalogue (catalogue programs take theirs)
};

class InstalledPrograms {
 public:
  // Reads the uninstall registry now.
  static std::shared_ptr<const InstalledPrograms> Scan();

  const std::vector<InstalledProgram>& Programs() const { return m_programs; }
  std::chrono::steady_clock::time_point ScannedAt() const { return m_scannedAt; }

 private:
  std::vector<InstalledProgram> m_programs;
  std::chrono::steady_clock::time_point m_scannedAt;
};

}  // namespace companion
