// The web view: history, sizing, scrolling, painting and mouse input over the current page.
#include "runtime/wke/WebView.h"

#include <algorithm>

#include "runtime/wke/Gdip.h"
#include "runtime/wke/Page.h"
#include "runtime/wke/Painter.h"
#include "runtime/wke/Runtime.h"
#include "runtime/wke/Text.h"

namespace wke {

// Page changes and painting meet in one bitmap: Load, Resize, Mouse and Wheel report changes
// through Invalidate, which raises m_generation, and RenderCache draws the page again when that
// number differs from the one it drew last. Both Paint overloads copy from the bitmap, and a timer
// releases it when painting stops. Posted and timed callbacks are handed to the runtime together
// with m_alive, which the destructor sets to false.
WebView::WebView() = default;

WebView::~WebView() {
  *m_alive = false;
  // The page holds a reference to this view. As m_page is declared first, it would otherwise be
  // destroyed last, after the members it may still reach.
  m_page.reset();
  FreeCache();
}

void WebView::FreeCache() {
  if (m_cacheDc) {
    // GDI does not delete a bitmap that is selected into a DC, so the old object goes back in
    // first.
    SelectObject(m_cacheDc, m_cacheOld);
    DeleteObject(m_cacheBitmap);
    DeleteDC(m_cacheDc);
  }
  m_cacheDc = nullptr;
  m_cacheBitmap = nullptr;
  m_cacheBits = nullptr;
  // A zero size makes the next RenderCache build a new bitmap, since it gets that far only with a
  // positive size.
  m_cacheW = m_cacheH = 0;
}

bool WebView::RenderCache() {
  if (m_width <= 0 || m_height <= 0) return false;
  if (m_cacheW != m_width || m_cacheH != m_height) {
    FreeCache();
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = m_width;
    // A negative height puts the top row first in memory, the order the Graphics overload of Paint
    // relies on with its positive stride.
    bi.bmiHeader.biHeight = -m_height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    m_cacheDc = CreateCompatibleDC(nullptr);
    m_cacheBitmap = CreateDIBSection(m_cacheDc, &bi, DIB_RGB_COLORS, &m_cacheBits, nullptr, 0);
    if (!m_cacheBitmap) {
      DeleteDC(m_cacheDc);
      m_cacheDc = nullptr;
      return false;
    }
    m_cacheOld = SelectObject(m_cacheDc, m_cacheBitmap);
    m_cacheW = m_width;
    m_cacheH = m_height;
    // m_generation starts at 1, so 0 marks the new bitmap as not drawn yet.
    m_cachedGeneration = 0;
  }
  if (m_cachedGeneration == m_generation) return true;
  LayoutBox* root = m_page ? m_page->LayoutFor((float)m_width) : nullptr;
  // The content may have become shorter since the last scroll, so the position is corrected before
  // it is painted.
  ClampScroll();
  Gdiplus::Graphics g(m_cacheDc);
  if (!m_page) {
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    g.FillRectangle(&white, 0, 0, m_width, m_height);
  } else {
    Page* page = m_page.get();
    Painter painter(g, page->Fonts(), [page](const std::wstring& url) { return page->ImageFor(url); });
    painter.PaintPage(root, m_scrollY, 0, 0, m_width, m_height);
  }
  // Both GDI+ and GDI may still hold drawing back; it must be in the bitmap before the loop below
  // touches the pixels directly.
  g.Flush(Gdiplus::FlushIntentionSync);
  GdiFlush();
  // The page is opaque: make the alpha channel say so for targets that blend.
  auto* px = static_cast<unsigned*>(m_cacheBits);
  for (int i = 0, n = m_width * m_height; i < n; ++i) px[i] |= 0xFF000000u;
  m_cachedGeneration = m_generation;
  return true;
}

// The bitmap is as large as the view (2 MB for the home page) and needed only while painting:
// one timer for a run of paints gives it back once a second has passed without one.
void WebView::NoteCacheUse() {
  m_cacheUsed = GetTickCount();
  if (!m_cacheTimer) ArmCacheTimer(kCacheIdleMs);
}

void WebView::ArmCacheTimer(unsigned ms) {
  if (!Runtime::Get()) return;
  m_cacheTimer = true;
  Runtime::Get()->StartTimer(ms, false, m_alive, [this] {
    m_cacheTimer = false;
    // Unsigned subtraction stays right when the tick count wraps. With the timer set at 0 and a
    // last paint at 700, it fires at 1000, finds 300 ms and runs for another 700.
    const DWORD since = GetTickCount() - m_cacheUsed;
    if (since < kCacheIdleMs)
      ArmCacheTimer(kCacheIdleMs - since);  // painted meanwhile
    else
      FreeCache();
  });
}

void WebView::Paint(HDC hdc, int x, int y) {
  if (!RenderCache()) return;
  BitBlt(hdc, x, y, m_width, m_height, m_cacheDc, 0, 0, SRCCOPY);
  NoteCacheUse();
}

void WebView::Load(const std::wstring& urlIn, bool addHistory) {
  if (m_page && m_page->InScript()) {
    // Called from within the page's own script (a native function): the page must outlive
    // that script, so the load waits until it has returned.
    Runtime::Get()->StartTimer(20, false, m_alive, [this, urlIn, addHistory] { Load(urlIn, addHistory); });
    return;
  }
  std::wstring url = urlIn;
  if (UrlScheme(url).empty()) url = ResolveUrl(FilePathToUrl(Runtime::Get()->AppFolder()), url);
  if (addHistory) {
    // A new load drops the entries after the current one: with A, B, C and the index at A, loading
    // D leaves A, D.
    if (m_historyIndex + 1 < (int)m_history.size()) m_history.resize(m_historyIndex + 1);
    m_history.push_back(url);
    m_historyIndex = (int)m_history.size() - 1;
  }
  m_page.reset();
  // It points to an element of the page just destroyed.
  m_pressed = nullptr;
  m_scrollY = 0;
  m_cursor = WKE_CURSOR_ARROW;
  m_page = std::make_unique<Page>(*this, url);
  m_page->Start();
  Invalidate();
}

void WebView::LoadFile(const std::wstring& path) {
  std::wstring p = path;
  // A path is absolute with a drive colon or two leading backslashes. Others are appended to
  // AppFolder() as they are, so that has to end in a separator.
  bool absolute = p.size() >= 2 && (p[1] == L':' || (p[0] == L'\\' && p[1] == L'\\'));
  if (!absolute) p = Runtime::Get()->AppFolder() + p;
  Load(FilePathToUrl(p), true);
}

bool WebView::IsLoadComplete() const { return m_page && m_page->Loaded(); }

bool WebView::InScript() const { return m_page && m_page->InScript(); }

bool WebView::GoBack() {
  if (!CanGoBack()) return false;
  --m_historyIndex;
  // Passing false keeps the list as it is; the later entries stay until a load that adds to the
  // history.
  Load(m_history[m_historyIndex], false);
  return true;
}

const std::wstring& WebView::Url() const { return m_page ? m_page->Url() : m_emptyUrl; }

const std::wstring& WebView::Title() {
  // Kept in a member so that the pointer wkeGetTitle gives out outlives this call.
  m_title = m_page ? m_page->Doc().Title() : std::wstring();
  return m_title;
}

bool WebView::RunScript(const std::wstring& code) { return m_page && m_page->RunScript(code); }

void WebView::Resize(int width, int height) {
  if (width == m_width && height == m_height) return;
  m_width = std::max(0, width);
  m_height = std::max(0, height);
  ClampScroll();
  Invalidate();
}

int WebView::ContentHeight() {
  LayoutBox* root = m_page ? m_page->LayoutFor((float)m_width) : nullptr;
  return (int)LayoutEngine::ContentHeight(root);
}

void WebView::ClampScroll() {
  // Content of 1500 in a view of 600 scrolls to 900 at most; content shorter than the view stays
  // at 0.
  float maxScroll = std::max(0.f, (float)ContentHeight() - m_height);
  m_scrollY = std::clamp(m_scrollY, 0.f, maxScroll);
}

void WebView::Paint(Gdiplus::Graphics& g, int x, int y) {
  if (!RenderCache()) return;
  {
    // The Bitmap uses the cache's memory without copying it, so it must be gone before FreeCache
    // can run; the inner block sees to that.
    Gdiplus::Bitmap frame(m_width, m_height, m_width * 4, PixelFormat32bppRGB, static_cast<BYTE*>(m_cacheBits));
    g.DrawImage(&frame, x, y, m_width, m_height);
  }
  NoteCacheUse();
}

bool WebView::Mouse(unsigned message, int x, int y) {
  if (!m_page) return false;
  LayoutBox* root = m_page->LayoutFor((float)m_width);
  // The layout is in page coordinates: y 100 in a view scrolled by 300 tests 400.
  Node* hit = message == WM_MOUSELEAVE ? nullptr : LayoutEngine::HitTest(root, (float)x, (float)y + m_scrollY);
  if (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE) {
    if (m_page->SetHover(hit)) Invalidate();
    int cursor = WKE_CURSOR_ARROW;
    if (hit && hit->style) {
      if (hit->style->cursor == Cursor::Pointer)
        cursor = WKE_CURSOR_HAND;
      else if (hit->style->cursor == Cursor::Text)
        cursor = WKE_CURSOR_TEXT;
    }
    m_cursor = cursor;
    return hit != nullptr;
  }
  if (message == WM_LBUTTONDOWN) {
    m_pressed = hit;
    return hit != nullptr;
  }
  if (message == WM_LBUTTONUP) {
    Node* pressed = static_cast<Node*>(m_pressed);
    m_pressed = nullptr;
    if (!hit || !pressed) return false;
    // A press and a release on the same element, or one inside the other, make a click on
    // the inner one.
    Node* target = nullptr;
    // Walks up from the release, then from the press. Pressing a link and releasing on a bold word
    // inside it clicks the word; two siblings have neither above the other and give no click.
    for (Node* n = hit; n && !target; n = n->parent)
      if (n == pressed) target = hit;
    for (Node* n = pressed; n && !target; n = n->parent)
      if (n == hit) target = pressed;
    if (!target) return false;
    m_page->Click(target, x, y);
    Invalidate();
    return true;
  }
  return false;
}

bool WebView::Wheel(int, int, int delta) {
  float before = m_scrollY;
  // One notch (120) moves 48 pixels, and a positive delta scrolls up. At the top, -48 is clamped
  // back to 0 and the result is false.
  m_scrollY -= delta * 48.f / WHEEL_DELTA;
  ClampScroll();
  if (m_scrollY != before) Invalidate();
  return m_scrollY != before;
}

void WebView::Invalidate() {
  // Raised even when no callback is set or one is already posted, as the bitmap is out of date
  // either way.
  ++m_generation;
  if (m_invalidatePosted || !m_paintCb) return;
  m_invalidatePosted = true;
  Runtime::Get()->Post(m_alive, [this] {
    // Cleared before the callback, so that a change made during it posts another one.
    m_invalidatePosted = false;
    if (m_paintCb) m_paintCb(Handle(), m_paintParam);
  });
}

}  // namespace wke
