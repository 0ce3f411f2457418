// ImageCache: decoded skin images shared by the controls that show them.
#include "ImageCache.h"

#include <shlwapi.h>

#include <cstring>

#include "PngDecoder.h"

namespace {

class CacheLock {
 public:
  explicit CacheLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
  ~CacheLock() { LeaveCriticalSection(m_cs); }
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

 private:
  CRITICAL_SECTION* m_cs;
};

// A bitmap over pixels that it shares with the cache and with the other controls showing the
// same image, and keeps alive: deleting it, or the cache going first, frees nothing another
// still uses.
class SharedPixelsBitmap : public Gdiplus::Bitmap {
 public:
  explicit SharedPixelsBitmap(std::shared_ptr<const ImageCache::Pixels> pixels)
      : Gdiplus::Bitmap(pixels->width, pixels->height, pixels->width * 4, PixelFormat32bppARGB,
                        reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels->data.data()))),
        m_pixels(std::move(pixels)) {}

 private:
  std::shared_ptr<const ImageCache::Pixels> m_pixels;
};

}  // namespace

std::shared_ptr<ImageCache::Pixels> ImageCache::Decode(const void* bytes, size_t size) {
  if (!bytes || !size || size > 0x7FFFFFFF) return nullptr;
  {
    auto png = std::make_shared<Pixels>();
    if (PngDecoder::Decode(bytes, size, png->width, png->height, png->data)) return png;
  }
  IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(bytes), (UINT)size);
  if (!stream) return nullptr;
  std::shared_ptr<Pixels> pixels;
  Gdiplus::Bitmap* decoded = Gdiplus::Bitmap::FromStream(stream);
  if (decoded && decoded->GetLastStatus() == Gdiplus::Ok && decoded->GetWidth() > 0 && decoded->GetHeight() > 0 &&
      decoded->GetWidth() <= 16384 && decoded->GetHeight() <= 16384 &&
      (uint64_t)decoded->GetWidth() * decoded->GetHeight() <= PngDecoder::kMaxPixels) {
    int w = (int)decoded->GetWidth(), h = (int)decoded->GetHeight();
    Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData data{};
    if (decoded->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
      pixels = std::make_shared<Pixels>();
      pixels->width = w;
      pixels->height = h;
      pixels->data.resize((size_t)w * h);
      for (int y = 0; y < h; ++y)
        memcpy(&pixels->data[(size_t)y * w], static_cast<const BYTE*>(data.Scan0) + (ptrdiff_t)y * data.Stride,
               (size_t)w * 4);
      decoded->UnlockBits(&data);
    }
  }
  delete decoded;
  stream->Release();
  return pixels;
}

Gdiplus::Bitmap* ImageCache::MakeBitmap(const std::shared_ptr<Pixels>& pixels) {
  if (!pixels || pixels->width <= 0 || pixels->height <= 0 ||
      pixels->data.size() < (size_t)pixels->width * pixels->height)
    return nullptr;
  // Each caller gets a bitmap object of its own, which it keeps or deletes at any time, also
  // after the toolkit is gone; the pixels are shared (a row of 20 buttons holds its image once,
  // not 20 times) and are only read: nothing draws into a loaded image.
  auto* bitmap = new SharedPixelsBitmap(pixels);
  if (bitmap->GetLastStatus() != Gdiplus::Ok) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

Gdiplus::Bitmap* ImageCache::Find(const std::wstring& key, const Stamp& stamp) {
  std::shared_ptr<Pixels> pixels;
  {
    CacheLock lock(&m_cs);
    auto it = m_entries.find(key);
    if (it == m_entries.end() || !(it->second.stamp == stamp)) return nullptr;
    pixels = it->second.pixels;
  }
  return MakeBitmap(pixels);
}

Gdiplus::Bitmap* ImageCache::Store(const std::wstring& key, const Stamp& stamp, std::shared_ptr<Pixels> pixels,
                                   bool keep) {
  if (!pixels) return nullptr;
  CacheLock lock(&m_cs);
  if (keep) {
    Entry& entry = m_entries[key];
    entry.stamp = stamp;
    entry.pixels = pixels;
  } else {
    m_entries.erase(key);
  }
  return MakeBitmap(pixels);
}

void ImageCache::Clear() {
  CacheLock lock(&m_cs);
  m_entries.clear();
}

size_t ImageCache::GetCount() {
  CacheLock lock(&m_cs);
  return m_entries.size();
}

size_t ImageCache::GetPixelBytes() {
  CacheLock lock(&m_cs);
  size_t bytes = 0;
  for (auto& e : m_entries) bytes += e.second.pixels->data.size() * 4;
  return bytes;
}
