// ImageCache: decoded skin images, kept once per resolved file, package member or resource and
// shared by every control that shows them. Controls get bitmap objects of their own over the
// stored pixels (read only, kept alive by each bitmap), so they keep deleting what they load
// while nothing is decoded or held twice.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/GdiPlus.h"

class ImageCache {
 public:
  // 32-bit ARGB pixels, rows top to bottom, stride width * 4.
  struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
  };
  // What a disk file was when it was decoded (size and last write); zero for package members
  // and resources, which do not change while the skin is open.
  struct Stamp {
    uint64_t size = 0;
    uint64_t written = 0;
    bool operator==(const Stamp& o) const { return size == o.size && written == o.written; }
  };

  ImageCache() { InitializeCriticalSection(&m_cs); }
  ~ImageCache() { DeleteCriticalSection(&m_cs); }
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // Decodes PNG, BMP, JPEG, GIF or ICO bytes into ARGB pixels; null when they are no image.
  static std::shared_ptr<Pixels> Decode(const void* bytes, size_t size);
  // A new bitmap (the caller deletes it) over the pixels, which it keeps alive and never
  // changes; null for no pixels.
  static Gdiplus::Bitmap* MakeBitmap(const std::shared_ptr<Pixels>& pixels);

  // A new bitmap of the pixels stored under key with that stamp; null when none are.
  Gdiplus::Bitmap* Find(const std::wstring& key, const Stamp& stamp);
  // Returns a new bitmap of the pixels; keep: they are also stored under key until the cache
  // is cleared (skin images); otherwise (pictures elsewhere on disk, which come and go) any
  // stored ones are dropped.
  Gdiplus::Bitmap* Store(const std::wstring& key, const Stamp& stamp, std::shared_ptr<Pixels> pixels, bool keep);
  void Clear();

  // Stored images and the bytes of their pixels.
  size_t GetCount();
  size_t GetPixelBytes();

 private:
  struct Entry {
    Stamp stamp;
    std::shared_ptr<Pixels> pixels;
  };
  std::map<std::wstring, Entry> m_entries;
  // Controls load images on the UI thread and on the task thread.
  CRITICAL_SECTION m_cs;
};
