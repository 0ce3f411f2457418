// SHA-256 of an open file.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

namespace companion {

// Hashes the file from its start; false when the file cannot be read.
bool Sha256OfFile(HANDLE file, std::array<uint8_t, 32>& out);

}  // namespace companion
