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

// A bitmap drawing from shared pixels: GDI+ uses the memory it is given as it stands, and the
// pointer held here keeps that memory alive as long as the bitmap.
class SharedPixelBitmap : public Gdiplus::Bitmap {
 public:
  explicit SharedPixelBitmap(const std::shared_ptr<ImageCache::Pixels>& pixels)
      : Gdiplus::Bitmap(pixels->width, pixels->height, pixels->width * 4, PixelFormat32bppARGB,
                        reinterpret_cast<BYTE*>(pixels->data.data())),
        m_pixels(pixels) {}

 private:
  std::shared_ptr<ImageCache::Pixels> m_pixels;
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
      decoded->GetWidth() <= 16384 && decoded->GetHeight() <= 16384) {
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
  auto* bitmap = new SharedPixelBitmap(pixels);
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
    pixels = it->second.kept ? it->second.kept : it->second.shared.lock();
    if (!pixels) {
      m_entries.erase(it);
      return nullptr;
    }
  }
  return MakeBitmap(pixels);
}

Gdiplus::Bitmap* ImageCache::Store(const std::wstring& key, const Stamp& stamp, std::shared_ptr<Pixels> pixels,
                                   bool keep) {
  if (!pixels) return nullptr;
  {
    CacheLock lock(&m_cs);
    Entry& entry = m_entries[key];
    entry.stamp = stamp;
    entry.kept = keep ? pixels : nullptr;
    entry.shared = pixels;
  }
  return MakeBitmap(pixels);
}

void ImageCache::Clear() {
  CacheLock lock(&m_cs);
  m_entries.clear();
}

size_t ImageCache::GetCount() {
  CacheLock lock(&m_cs);
  size_t n = 0;
  for (auto& e : m_entries)
    if (!e.second.shared.expired()) ++n;
  return n;
}

size_t ImageCache::GetPixelBytes() {
  CacheLock lock(&m_cs);
  size_t bytes = 0;
  for (auto& e : m_entries)
    if (auto p = e.second.shared.lock()) bytes += p->data.size() * 4;
  return bytes;
}
