// PngDecoder: reads the common PNG files of a skin (8 or 16 bits per sample, any colour type,
// not interlaced) straight into ARGB with zlib. Under Wine the system codec takes several
// milliseconds per file and tens on first use; other files are left to GDI+.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PngDecoder {

// Pixels of one decoded image at most (64 MiB of ARGB), whatever its header claims.
constexpr uint64_t kMaxPixels = 16u << 20;

// FALSE when the bytes are no PNG this decoder reads (the caller falls back to GDI+) or are
// damaged. On success: width, height and width*height pixels 0xAARRGGBB, top row first.
bool Decode(const void* bytes, size_t size, int& width, int& height, std::vector<uint32_t>& pixels);

}  // namespace PngDecoder
