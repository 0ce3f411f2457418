// Bitmaps of one stored image share its pixels (a row of buttons holds the image once), each is
// an object of its own that its owner deletes, and one that outlives the others and the cache
// still draws the image.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "runtime/toolkit/ImageCache.h"
#include "tests/runtime/wke/WkeTestSupport.h"

namespace {

class SharedImages : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

  // Opaque pixels that differ from their neighbours: a wrong row, column or stride shows.
  static std::shared_ptr<ImageCache::Pixels> Pattern(int w, int h) {
    auto p = std::make_shared<ImageCache::Pixels>();
    p->width = w;
    p->height = h;
    p->data.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p->data[static_cast<size_t>(y) * w + x] = 0xFF000000u | (x * 5) << 16 | (y * 7) << 8 | 0x40;
    return p;
  }
  // Where the bitmap's pixels are read from.
  static const void* PixelsOf(Gdiplus::Bitmap* bitmap) {
    Gdiplus::Rect all(0, 0, bitmap->GetWidth(), bitmap->GetHeight());
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return nullptr;
    const void* at = data.Scan0;
    bitmap->UnlockBits(&data);
    return at;
  }
  // Draws the bitmap into a canvas of its size and compares every pixel with the pattern.
  static int WrongPixels(Gdiplus::Bitmap* bitmap, const ImageCache::Pixels& expected) {
    const int w = expected.width, h = expected.height;
    Canvas canvas(w, h);
    canvas.Clear();
    {
      Gdiplus::Graphics g(canvas.Dc());
      g.DrawImage(bitmap, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
    }
    GdiFlush();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        wrong += canvas.Rgb(x, y) != (expected.data[static_cast<size_t>(y) * w + x] & 0xFFFFFF);
    return wrong;
  }
  ULONG_PTR m_token = 0;
};

TEST_F(SharedImages, BitmapsOfAStoredImageReadItsPixelsAndEachIsAnObjectOfItsOwn) {
  ImageCache cache;
  auto pixels = Pattern(270, 32);
  const ImageCache::Stamp stamp{34560, 7};
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> bitmaps;
  bitmaps.emplace_back(cache.Store(L"skins\\button.png", stamp, pixels, true));
  for (int i = 0; i < 20; ++i) bitmaps.emplace_back(cache.Find(L"skins\\button.png", stamp));
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    ASSERT_NE(bitmaps[i], nullptr) << "bitmap " << i;
    EXPECT_EQ(PixelsOf(bitmaps[i].get()), pixels->data.data()) << "bitmap " << i << " holds pixels of its own";
    for (size_t j = 0; j < i; ++j) EXPECT_NE(bitmaps[i].get(), bitmaps[j].get());
  }
  EXPECT_EQ(cache.GetCount(), 1u);
  EXPECT_EQ(cache.GetPixelBytes(), 270u * 32 * 4);
  // Deleting most of them changes nothing for the rest.
  bitmaps.resize(2);
  EXPECT_EQ(WrongPixels(bitmaps[1].get(), *pixels), 0);
}

TEST_F(SharedImages, ABitmapOutlivesTheCacheAndTheImagesItDroppedAndStillDraws) {
  std::unique_ptr<Gdiplus::Bitmap> kept, dropped;
  const auto expectedKept = Pattern(64, 48);
  const auto expectedDropped = Pattern(30, 20);
  {
    ImageCache cache;
    auto pixels = Pattern(64, 48);
    delete cache.Store(L"a.png", {}, pixels, true);
    kept.reset(cache.Find(L"a.png", {}));
    // Pictures elsewhere on disk are not kept by the cache: the bitmap alone holds them.
    dropped.reset(cache.Store(L"c:\\pictures\\b.png", {}, Pattern(30, 20), false));
    EXPECT_EQ(cache.GetCount(), 1u);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0u);
  }
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(WrongPixels(kept.get(), *expectedKept), 0);
  EXPECT_EQ(WrongPixels(dropped.get(), *expectedDropped), 0);
}

TEST_F(SharedImages, NoPixelsGiveNoBitmap) {
  EXPECT_EQ(ImageCache::MakeBitmap(nullptr), nullptr);
  auto short_ = Pattern(10, 10);
  short_->data.resize(50);  // fewer pixels than the size claims
  EXPECT_EQ(ImageCache::MakeBitmap(short_), nullptr);
}

}  // namespace
