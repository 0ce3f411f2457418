// One web view: its current page (document, style sheets, images, scripts, layout), its
// history, its size and scroll position, and mouse input.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wke.h"

namespace Gdiplus {
class Graphics;
}

namespace wke {

class Page;

class WebView {
 public:
  WebView();
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  void Load(const std::wstring& url, bool addHistory);
  void LoadFile(const std::wstring& path);
  bool IsLoadComplete() const;
  // True while the page's script runs (a native function it called is on the stack).
  bool InScript() const;
  bool CanGoBack() const { return m_historyIndex > 0; }
  bool GoBack();
  const std::wstring& Url() const;
  const std::wstring& Title();
  bool RunScript(const std::wstring& code);

  void Resize(int width, int height);
  // Draws the page at (x, y). The drawing is kept in a bitmap and made again only after a
  // change (Invalidate), so that repeated paints of an unchanged page are cheap. Once nothing
  // has been painted for kCacheIdleMs the bitmap is given back, and the next paint draws the
  // page anew.
  void Paint(HDC hdc, int x, int y);
  static constexpr unsigned kCacheIdleMs = 1000;
  bool HoldsCache() const { return m_cacheDc != nullptr; }
  void Paint(Gdiplus::Graphics& g, int x, int y);
  bool Mouse(unsigned message, int x, int y);
  bool Wheel(int x, int y, int delta);
  int CursorType() const { return m_cursor; }
  int ContentHeight();
  int ScrollY() const { return (int)m_scrollY; }

  void SetPaintCallback(wkePaintUpdatedCallback cb, void* param) {
    m_paintCb = cb;
    m_paintParam = param;
  }
  // Asks the owner for a repaint (once per turn of the message loop).
  void Invalidate();
  wkeViewObject* Handle() { return reinterpret_cast<wkeViewObject*>(this); }
  static WebView* From(wkeViewObject* h) { return reinterpret_cast<WebView*>(h); }

 private:
  void ClampScroll();
  bool RenderCache();  // false when there is nothing to draw
  void FreeCache();
  void NoteCacheUse();
  void ArmCacheTimer(unsigned ms);
  std::unique_ptr<Page> m_page;
  std::vector<std::wstring> m_history;
  int m_historyIndex = -1;
  int m_width = 0, m_height = 0;
  float m_scrollY = 0;
  int m_cursor = WKE_CURSOR_ARROW;
  void* m_pressed = nullptr;  // element under a left press
  wkePaintUpdatedCallback m_paintCb = nullptr;
  void* m_paintParam = nullptr;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  bool m_invalidatePosted = false;
  std::wstring m_title;
  unsigned m_generation = 1, m_cachedGeneration = 0;  // drawing changes seen and drawn
  HDC m_cacheDc = nullptr;
  HBITMAP m_cacheBitmap = nullptr;
  HGDIOBJ m_cacheOld = nullptr;
  void* m_cacheBits = nullptr;
  int m_cacheW = 0, m_cacheH = 0;
  DWORD m_cacheUsed = 0;      // tick of the last paint from the bitmap
  bool m_cacheTimer = false;  // the timer that gives the bitmap back is running
  std::wstring m_emptyUrl;
};

}  // namespace wke
