// Image loading: the PNG reader against hand-built files of every colour type and filter, and
// the image cache that lets controls share one decoded copy of a file, and the PNG reader's
// bounds against sizes that a damaged file's header gives.
#include <windows.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include "TestSkin.h"
#include "runtime/toolkit/ImageCache.h"
#include "runtime/toolkit/PngDecoder.h"

using namespace testskin;

namespace {

// Appends the value high byte first, the order PNG uses for every integer, so 13 is written as 00
// 00 00 0D.
void PutU32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += (char)((v >> shift) & 0xFF);
}

// Writes one chunk as length, type, data and checksum. The length counts the data alone, while the
// CRC covers type and data, so an empty IEND stores length 0 yet still has a checksum over its
// four letters. The type must have at least four characters, since exactly four are read.
void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutU32(png, (uint32_t)data.size());
  std::string body = std::string(type, 4) + data;
  png += body;
  PutU32(png, (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
}

// The PNG Paeth predictor: picks whichever of left, above and above-left lies nearest to a + b -
// c. Ties go to a, then b, and the order matters because the reader must make the same choice.
// With a = 25, b = 10, c = 20, p is 15 and the distances are 10, 5 and 5, so b wins.
int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// A PNG whose rows are the given raw samples, each row stored with the given filter.
std::string MakePng(int w, int h, int depth, int colour, const std::vector<std::vector<unsigned char>>& rows,
                    int filter, const std::string& plte = "", const std::string& trns = "", int interlace = 0) {
  std::string png("\x89PNG\r\n\x1A\n", 8), ihdr;
  PutU32(ihdr, (uint32_t)w);
  PutU32(ihdr, (uint32_t)h);
  ihdr += (char)depth;
  ihdr += (char)colour;
  // Compression and filter method, both 0. The explicit length is needed because a plain C string
  // would end at the first zero byte.
  ihdr += std::string("\0\0", 2);
  ihdr += (char)interlace;
  PutChunk(png, "IHDR", ihdr);
  // The format wants the palette before its transparency entries, and both before the image data.
  if (!plte.empty()) PutChunk(png, "PLTE", plte);
  if (!trns.empty()) PutChunk(png, "tRNS", trns);
  int channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4;
  // Whole bytes per pixel, the distance back to the same byte of the left neighbour: 16-bit RGBA
  // gives 4 * 16 / 8 = 8. Depths under 8 would not work here, as the division could give 0.
  size_t bpp = (size_t)channels * depth / 8;
  std::string raw;
  // The row above the first counts as all zeros. At least one row is required, and all rows must
  // be equally long.
  std::vector<unsigned char> previous(rows[0].size(), 0);
  for (auto& row : rows) {
    raw += (char)filter;
    for (size_t i = 0; i < row.size(); ++i) {
      // Left, above and above-left, each 0 where it would fall outside the image.
      int a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      // A filter number outside 1 to 4 subtracts nothing, but the number itself is still stored
      // with the row; the "bad filter" case relies on that with 7.
      int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? Paeth(a, b, c) : 0;
      // The difference wraps modulo 256: sample 5 with predictor 10 is stored as 251, and adding
      // 10 gives 5 again.
      raw += (char)(unsigned char)(row[i] - predictor);
    }
    // Prediction works from the original samples, not the filtered bytes, because the reader has
    // restored the row above by then.
    previous = row;
  }
  // compressBound gives the worst-case size; compress then overwrites packedSize with the real
  // one, to which the buffer is cut.
  uLongf packedSize = compressBound((uLong)raw.size());
  std::string packed(packedSize, '\0');
  compress((Bytef*)&packed[0], &packedSize, (const Bytef*)raw.data(), (uLong)raw.size());
  packed.resize(packedSize);
  // Two IDAT chunks: the reader must join them.
  PutChunk(png, "IDAT", packed.substr(0, packed.size() / 2));
  PutChunk(png, "IDAT", packed.substr(packed.size() / 2));
  PutChunk(png, "IEND", "");
  return png;
}

// Sample value at x, y for a channel: varied enough that every filter predicts wrongly.
unsigned char Sample(int x, int y, int channel) { return (unsigned char)(x * 53 + y * 101 + channel * 37 + x * y * 7); }

// One pixel format, with the function that gives the 0xAARRGGBB value the decoder must return at
// x, y.
struct PngCase {
  const char* what;
  int colour, depth;
  uint32_t (*expected)(int x, int y);
};

// Without an alpha channel the pixel is opaque, and the one sample fills red, green and blue.
uint32_t Grey(int x, int y) {
  uint32_t g = Sample(x, y, 0);
  return 0xFF000000u | g << 16 | g << 8 | g;
}
uint32_t Rgb(int x, int y) {
  return 0xFF000000u | (uint32_t)Sample(x, y, 0) << 16 | (uint32_t)Sample(x, y, 1) << 8 | Sample(x, y, 2);
}
// Channel 1 is the alpha here, as grey takes only channel 0.
uint32_t GreyAlpha(int x, int y) {
  uint32_t g = Sample(x, y, 0);
  return (uint32_t)Sample(x, y, 1) << 24 | g << 16 | g << 8 | g;
}
// The file stores R, G, B, A, but the expected value has alpha in the top byte, so channel 3 moves
// to the front.
uint32_t Rgba(int x, int y) {
  return (uint32_t)Sample(x, y, 3) << 24 | (uint32_t)Sample(x, y, 0) << 16 | (uint32_t)Sample(x, y, 1) << 8 |
         Sample(x, y, 2);
}

}  // namespace

TEST(PngDecoderTest, EveryColourTypeDepthAndFilterGivesTheSamePixels) {
  const PngCase cases[] = {
      {"grey 8", 0, 8, Grey},          {"rgb 8", 2, 8, Rgb},           {"grey+alpha 8", 4, 8, GreyAlpha},
      {"rgba 8", 6, 8, Rgba},          {"rgb 16", 2, 16, Rgb},         {"rgba 16", 6, 16, Rgba},
      {"grey+alpha 16", 4, 16, GreyAlpha},
  };
  // Unequal sides, so that swapped width and height or a wrong row stride would show.
  const int w = 7, h = 5;
  for (const PngCase& c : cases) {
    int channels = c.colour == 0 ? 1 : c.colour == 2 ? 3 : c.colour == 4 ? 2 : 4;
    std::vector<std::vector<unsigned char>> rows(h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < channels; ++ch) {
          // PNG stores 16-bit samples high byte first. With the sample as the high byte, the 8-bit
          // and 16-bit cases can share their expected values.
          rows[y].push_back(Sample(x, y, ch));
          if (c.depth == 16) rows[y].push_back((unsigned char)(x + ch));  // low byte, dropped
        }
    for (int filter = 0; filter <= 4; ++filter) {
      SCOPED_TRACE(std::string(c.what) + ", filter " + std::to_string(filter));
      std::string png = MakePng(w, h, c.depth, c.colour, rows, filter);
      int width = 0, height = 0;
      std::vector<uint32_t> pixels;
      ASSERT_TRUE(PngDecoder::Decode(png.data(), png.size(), width, height, pixels));
      ASSERT_EQ(width, w);
      ASSERT_EQ(height, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(pixels[(size_t)y * w + x], c.expected(x, y)) << x << "," << y;
    }
  }
}

TEST(PngDecoderTest, PaletteAndTransparencyKeys) {
  std::string plte("\x10\x20\x30\xA0\xB0\xC0\xFF\x00\x7F", 9), alpha("\x80\x00", 2);
  std::string png = MakePng(3, 1, 8, 3, {{0, 1, 2}}, 1, plte, alpha);
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(PngDecoder::Decode(png.data(), png.size(), w, h, px));
  // Two alpha entries serve three colours, so the third stays opaque. Colours are not multiplied
  // by alpha: the second keeps A0B0C0 at alpha 0.
  EXPECT_EQ(px, (std::vector<uint32_t>{0x80102030u, 0x00A0B0C0u, 0xFFFF007Fu}));

  // An RGB colour key makes exactly that colour transparent.
  png = MakePng(2, 1, 8, 2, {{1, 2, 3, 1, 2, 4}}, 0, "", std::string("\0\x01\0\x02\0\x03", 6));
  ASSERT_TRUE(PngDecoder::Decode(png.data(), png.size(), w, h, px));
  // The key holds 16 bits per channel even at depth 8. The second pixel differs only in blue, 4
  // against 3, and stays opaque.
  EXPECT_EQ(px, (std::vector<uint32_t>{0x00010203u, 0xFF010204u}));
}

TEST(PngDecoderTest, DamagedAndUnsupportedFilesAreRefused) {
  std::vector<std::vector<unsigned char>> rows = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  std::string good = MakePng(1, 2, 8, 6, rows, 0);
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // The undamaged file must decode first, or the refusals below would prove nothing.
  ASSERT_TRUE(PngDecoder::Decode(good.data(), good.size(), w, h, px));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 20)},
      {"no signature", "GIF89a" + good.substr(6)},
      {"interlaced", MakePng(1, 2, 8, 6, rows, 0, "", "", 1)},
      {"bad filter", MakePng(1, 2, 8, 6, rows, 7)},
      {"palette without PLTE", MakePng(4, 1, 8, 3, {{0, 0, 0, 0}}, 0)},
      {"empty", ""},
  };
  for (auto& c : cases) EXPECT_FALSE(PngDecoder::Decode(c.bytes.data(), c.bytes.size(), w, h, px)) << c.what;
  // Interlaced files still load, through GDI+.
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  std::string interlaced = MakePng(1, 2, 8, 6, rows, 0, "", "", 1);
  auto pixels = ImageCache::Decode(interlaced.data(), interlaced.size());
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->data, (std::vector<uint32_t>{0x04010203u, 0x08050607u}));
  // Released while GDI+ is still running.
  pixels.reset();
  Gdiplus::GdiplusShutdown(token);
}

TEST(ImageCacheTest, ControlsShareOneDecodedCopyUntilTheFileChanges) {
  ToolkitFixture fx("<root/>");
  // Skin images live under the executable's folder.
  CString file = DuiSystem::GetExePath() + UniqueStem() + L".bmp";
  WriteFile(file, MakeBmp(6, 4, [](int, int) { return 0x112233u; }));
  ImageCache* cache = DuiSystem::Instance()->GetImageCache();
  ASSERT_NE(cache, nullptr);
  // Counts are compared with this start value, so entries already in the cache do not matter.
  size_t before = cache->GetCount();

  Gdiplus::Bitmap* a = DuiSystem::LoadSkinImage(file);
  Gdiplus::Bitmap* b = DuiSystem::LoadImageReference(file);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);  // each caller owns and deletes its own
  EXPECT_EQ(cache->GetCount(), before + 1);
  Gdiplus::Color colour;
  b->GetPixel(5, 3, &colour);
  EXPECT_EQ(colour.GetValue(), 0xFF112233u);
  delete a;
  b->GetPixel(0, 0, &colour);  // the other copy still draws after the first is gone
  EXPECT_EQ(colour.GetValue(), 0xFF112233u);

  // A file rewritten in place is read again.
  WriteFile(file, MakeBmp(3, 2, [](int, int) { return 0x445566u; }));
  Gdiplus::Bitmap* c = DuiSystem::LoadSkinImage(file);
  ASSERT_NE(c, nullptr);
  // Both size and colour differ from the first picture, so a stale copy cannot pass.
  EXPECT_EQ(c->GetWidth(), 3u);
  c->GetPixel(0, 0, &colour);
  EXPECT_EQ(colour.GetValue(), 0xFF445566u);
  b->GetPixel(0, 0, &colour);  // a bitmap loaded before keeps its picture
  EXPECT_EQ(colour.GetValue(), 0xFF112233u);
  EXPECT_EQ(b->GetWidth(), 6u);
  // The new content took the place of the old entry instead of adding a second one.
  EXPECT_EQ(cache->GetCount(), before + 1);
  delete b;
  delete c;
  DeleteFileW(file);

  // Pictures elsewhere load as well, and are not kept.
  CString elsewhere = fx.folder.Path(L"pic.bmp");
  WriteFile(elsewhere, MakeBmp(2, 2, [](int, int) { return 0x778899u; }));
  Gdiplus::Bitmap* d = DuiSystem::LoadSkinImage(elsewhere);
  ASSERT_NE(d, nullptr);
  d->GetPixel(1, 1, &colour);
  EXPECT_EQ(colour.GetValue(), 0xFF778899u);
  EXPECT_EQ(cache->GetCount(), before + 1);
  delete d;
}

TEST(PngDecoderTest, AHeaderAskingForMorePixelsThanTheFileCanHoldIsRefusedBeforeAllocating) {
  // A few hundred bytes whose header asks for 16384 x 16384 pixels of 16-bit RGBA: 2 GiB of
  // rows, more than a 32-bit process can allocate.
  auto make = [](uint32_t w, uint32_t h, int depth, int colour) {
    std::string png("\x89PNG\r\n\x1A\n", 8), ihdr;
    PutU32(ihdr, w);
    PutU32(ihdr, h);
    ihdr += (char)depth;
    ihdr += (char)colour;
    ihdr += std::string("\0\0\0", 3);
    PutChunk(png, "IHDR", ihdr);
    // These inflate to 256 bytes, less than a single row of any case below.
    std::string zeros(256, '\0');
    uLongf packedSize = compressBound((uLong)zeros.size());
    std::string packed(packedSize, '\0');
    compress((Bytef*)&packed[0], &packedSize, (const Bytef*)zeros.data(), (uLong)zeros.size());
    packed.resize(packedSize);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
  };
  // The headers ask for 2 GiB, 256 MiB and 64 MiB of samples. The smaller two could well be
  // allocated, so a failed allocation alone would not get them refused.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"16384 x 16384, 16-bit RGBA", make(16384, 16384, 16, 6)},
      {"16384 x 16384, 8-bit grey", make(16384, 16384, 8, 0)},
      {"16384 x 1024, 8-bit RGBA", make(16384, 1024, 8, 6)},
  };
  for (auto& c : cases) {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // Starts as true, so a throw that skips the assignment fails the next check as well.
    bool decoded = true;
    EXPECT_NO_THROW(decoded = PngDecoder::Decode(c.bytes.data(), c.bytes.size(), w, h, px)) << c.what;
    EXPECT_FALSE(decoded) << c.what;
    EXPECT_TRUE(px.empty()) << c.what;
  }
}
