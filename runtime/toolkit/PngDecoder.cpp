// PngDecoder: non-interlaced 8- and 16-bit PNG into ARGB pixels.
#include "PngDecoder.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

uint32_t ReadU32(const unsigned char* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours: the one nearest to a
// + b - c wins, and ties go to a, then b. With a=10, b=20, c=12 the target is 18, the distances
// are 8, 2 and 6, and b is returned.
int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The caller sizes out to the exact number of bytes it expects. Success means that out was filled
// to its last byte, so a stream that ends early fails.
bool Inflate(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = (uInt)in.size();
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  int r = inflate(&z, Z_FINISH);
  bool ok = (r == Z_STREAM_END || r == Z_OK || r == Z_BUF_ERROR) && z.avail_out == 0;
  inflateEnd(&z);
  return ok;
}

}  // namespace

bool PngDecoder::Decode(const void* bytes, size_t size, int& width, int& height, std::vector<uint32_t>& pixels) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  // The smallest size covers the signature and a whole IHDR chunk: 4 bytes of length, 4 of type,
  // 13 of data and 4 of CRC.
  if (!p || size < 8 + 25 || memcmp(p, kSignature, 8) != 0) return false;
  uint32_t w = 0, h = 0;
  int depth = 0, colour = -1;
  std::vector<unsigned char> idat;
  uint32_t palette[256];
  for (auto& c : palette) c = 0xFF000000;
  int paletteSize = 0;
  bool haveKey = false, ended = false;
  uint16_t key[3] = {0, 0, 0};
  size_t pos = 8;
  while (pos + 12 <= size) {
    uint32_t length = ReadU32(p + pos);
    const unsigned char* type = p + pos + 4;
    const unsigned char* data = p + pos + 8;
    // The loop condition keeps this subtraction from wrapping, and past this test the chunk's data
    // and CRC lie inside the buffer.
    if (length > size - pos - 12) return false;
    if (!memcmp(type, "IHDR", 4)) {
      if (length != 13) return false;
      w = ReadU32(data);
      h = ReadU32(data + 4);
      depth = data[8];
      colour = data[9];
      // Compression and filter method 0 only; interlaced files go to GDI+.
      if (data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
    } else if (!memcmp(type, "PLTE", 4)) {
      paletteSize = (int)(length / 3 > 256 ? 256 : length / 3);
      for (int i = 0; i < paletteSize; ++i)
        palette[i] = 0xFF000000u | (uint32_t)data[i * 3] << 16 | (uint32_t)data[i * 3 + 1] << 8 | data[i * 3 + 2];
    } else if (!memcmp(type, "tRNS", 4)) {
      // The meaning of tRNS depends on the colour type, so IHDR must have been read by now. For a
      // palette image it replaces only the alpha byte of each entry, which a later PLTE would set
      // back to opaque.
      if (colour == 3) {
        for (uint32_t i = 0; i < length && i < 256; ++i) palette[i] = (palette[i] & 0x00FFFFFF) | (uint32_t)data[i] << 24;
      } else if (colour == 0 && length >= 2) {
        key[0] = (uint16_t)(data[0] << 8 | data[1]);
        haveKey = true;
      } else if (colour == 2 && length >= 6) {
        for (int i = 0; i < 3; ++i) key[i] = (uint16_t)(data[i * 2] << 8 | data[i * 2 + 1]);
        haveKey = true;
      }
    } else if (!memcmp(type, "IDAT", 4)) {
      // The image is one zlib stream that may be cut anywhere between IDAT chunks, so the pieces
      // are joined before inflating.
      idat.insert(idat.end(), data, data + length);
    } else if (!memcmp(type, "IEND", 4)) {
      ended = true;
      break;
    }
    pos += 12 + (size_t)length;
  }
  if (!ended || w == 0 || h == 0 || w > 16384 || h > 16384 || idat.empty()) return false;
  int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
  if (!channels) return false;
  // Sub-byte samples (1, 2 and 4 bits) are rare in skins: GDI+ reads them.
  if (depth != 8 && !(depth == 16 && colour != 3)) return false;
  if (colour == 3 && paletteSize == 0) return false;
  // Whole bytes per pixel, which is also the distance to the left neighbour in the filters: 3 for
  // 8-bit RGB, 8 for 16-bit RGBA.
  size_t bpp = (size_t)channels * depth / 8;
  // Sizes come from the header: bound them before anything is allocated. Deflate packs at
  // most about 1032 bytes into one, so a small file cannot honestly ask for gigabytes.
  uint64_t rawSize = ((uint64_t)bpp * w + 1) * h;
  // A 100 x 50 image in 8-bit RGBA has a rawSize of (400 + 1) * 50 = 20050, one filter byte per
  // row included, and so needs at least 19 bytes of IDAT data.
  if ((uint64_t)w * h > kMaxPixels || rawSize > (uint64_t)idat.size() * 1032 + 1024) return false;
  size_t stride = bpp * w;
  std::vector<unsigned char> raw((size_t)rawSize);
  if (!Inflate(idat, raw)) return false;

  // The row above the first one counts as zeros, so the filters need no special case for it.
  std::vector<unsigned char> previous(stride, 0), line(stride);
  pixels.assign((size_t)w * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const unsigned char* src = &raw[(stride + 1) * y];
    int filter = src[0];
    ++src;
    for (size_t i = 0; i < stride; ++i) {
      // Neighbours are taken from rows already unfiltered, at the same byte of the neighbouring
      // pixel; left of the first pixel they are 0.
      int a = i >= bpp ? line[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      int v = src[i];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += Paeth(a, b, c); break;
        default: return false;
      }
      // Filter sums are modulo 256: 200 + 100 is stored as 44.
      line[i] = (unsigned char)v;
    }
    uint32_t* out = &pixels[(size_t)y * w];
    size_t step = depth / 8;  // the high byte of a 16-bit sample
    for (uint32_t x = 0; x < w; ++x) {
      const unsigned char* s = &line[x * bpp];
      uint32_t argb = 0;
      switch (colour) {
        case 0: {
          uint32_t g = s[0];
          // The key is compared with the full 16-bit sample, although only its high byte is shown;
          // otherwise near shades would turn clear too.
          bool clear = haveKey && (depth == 16 ? (uint16_t)(s[0] << 8 | s[1]) : s[0]) == key[0];
          argb = (clear ? 0 : 0xFF000000u) | g << 16 | g << 8 | g;
          break;
        }
        case 2: {
          bool clear = false;
          if (haveKey) {
            clear = true;
            for (int i = 0; i < 3; ++i) {
              uint16_t sample = depth == 16 ? (uint16_t)(s[i * 2] << 8 | s[i * 2 + 1]) : s[i];
              if (sample != key[i]) clear = false;
            }
          }
          argb = (clear ? 0 : 0xFF000000u) | (uint32_t)s[0] << 16 | (uint32_t)s[step] << 8 | s[2 * step];
          break;
        }
        case 3:
          // tRNS can give alpha to entries beyond the end of PLTE; the size test keeps such
          // indexes opaque black.
          argb = s[0] < paletteSize ? palette[s[0]] : 0xFF000000u;
          break;
        case 4:
          argb = (uint32_t)s[step] << 24 | (uint32_t)s[0] << 16 | (uint32_t)s[0] << 8 | s[0];
          break;
        default:
          // With 16-bit samples step is 2, so red, green, blue and alpha come from bytes 0, 2, 4
          // and 6.
          argb = (uint32_t)s[3 * step] << 24 | (uint32_t)s[0] << 16 | (uint32_t)s[step] << 8 | s[2 * step];
          break;
      }
      out[x] = argb;
    }
    // The finished row becomes the upper neighbour of the next. The old buffer needs no clearing,
    // as each byte is written before it is read as a left neighbour.
    previous.swap(line);
  }
  // Set only after the last row: when decoding fails, width and height are unchanged, but pixels
  // may already hold part of an image.
  width = (int)w;
  height = (int)h;
  return true;
}
