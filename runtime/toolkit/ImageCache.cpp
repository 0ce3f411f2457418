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
  if (!pixels) return nullptr;
  // Each caller gets pixels of its own, as before the cache: it may keep, draw into or delete its
  // bitmap at any time, also after the toolkit is gone. Copying costs far less than decoding.
  auto* bitmap = new Gdiplus::Bitmap(pixels->width, pixels->height, PixelFormat32bppARGB);
  Gdiplus::Rect all(0, 0, pixels->width, pixels->height);
  Gdiplus::BitmapData data{};
  if (bitmap->GetLastStatus() != Gdiplus::Ok ||
      bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    delete bitmap;
    return nullptr;
  }
  for (int y = 0; y < pixels->height; ++y)
    memcpy(static_cast<BYTE*>(data.Scan0) + (ptrdiff_t)y * data.Stride, &pixels->data[(size_t)y * pixels->width],
           (size_t)pixels->width * 4);
  bitmap->UnlockBits(&data);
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
  for (auto& e : m_entries)
    bytes += e.second.pixels->data.size() * 4;
  return bytes;
}
