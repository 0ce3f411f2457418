// Loading of one page: the document first, then its style sheets and scripts (which run in
// document order once all have arrived), then its images; the page counts as loaded when
// nothing is outstanding.
#include "runtime/wke/Page.h"

#include <shlwapi.h>

#include "runtime/toolkit/PngDecoder.h"
#include "runtime/wke/Gdip.h"
#include "runtime/wke/Runtime.h"
#include "runtime/wke/Text.h"
#include "runtime/wke/WebView.h"

namespace wke {

namespace {

// A PNG straight into premultiplied pixels. Under Wine the system's codecs load on the first
// image (about 1.3 MB resident, and tens of milliseconds on the UI thread) and take several
// milliseconds per file; other formats still go to GDI+.
std::unique_ptr<Gdiplus::Bitmap> DecodePng(const std::string& bytes) {
  // Decoded pixels are rows of w values with alpha in the top byte and colours not yet multiplied
  // by it. Data the decoder rejects gives null, and DecodeImage then tries GDI+.
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!PngDecoder::Decode(bytes.data(), bytes.size(), w, h, pixels)) return nullptr;
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData data{};
  if (bitmap->GetLastStatus() != Gdiplus::Ok ||
      bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
    return nullptr;
  for (int y = 0; y < h; ++y) {
    const uint32_t* from = &pixels[(size_t)y * w];
    // Rows are addressed through Stride, which belongs to the locked bitmap, and not through w *
    // 4.
    auto* to = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + (ptrdiff_t)y * data.Stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = from[x], a = p >> 24;
      // Scales a channel by alpha, rounded to nearest: 200 at alpha 128 is (25600 + 127) / 255 =
      // 100. Opaque pixels skip this and are copied whole.
      auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
      to[x] = a == 255 ? p : (a << 24) | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
    }
  }
  bitmap->UnlockBits(&data);
  return bitmap;
}

// Returns null for empty or undecodable bytes; RequestImage logs that case and leaves the entry
// without a bitmap.
std::unique_ptr<Gdiplus::Bitmap> DecodeImage(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  if (auto png = DecodePng(bytes)) return png;
  IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), (UINT)bytes.size());
  if (!stream) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
  std::unique_ptr<Gdiplus::Bitmap> copy;
  if (decoded && decoded->GetLastStatus() == Gdiplus::Ok && decoded->GetWidth() > 0) {
    // A copy of its own: the decoded bitmap may keep reading from the stream.
    copy = std::make_unique<Gdiplus::Bitmap>(decoded->GetWidth(), decoded->GetHeight(), PixelFormat32bppPARGB);
    Gdiplus::Graphics g(copy.get());
    // The explicit size keeps the copy pixel for pixel; without it GDI+ would scale by the
    // resolution stored in the file.
    g.DrawImage(decoded.get(), 0, 0, decoded->GetWidth(), decoded->GetHeight());
  }
  // The bitmap goes before the stream, since it may read from it until destroyed.
  decoded.reset();
  stream->Release();
  return copy;
}

// Takes what follows "charset=" (8 characters) up to a semicolon or space, in lower case:
// "text/html; charset=GBK" gives "gbk". Without a charset the result is empty.
std::wstring CharsetOf(const std::wstring& contentType) {
  std::wstring ct = ToLower(contentType);
  size_t at = ct.find(L"charset=");
  if (at == std::wstring::npos) return {};
  std::wstring cs = ct.substr(at + 8);
  size_t end = cs.find_first_of(L"; ");
  return Trim(end == std::wstring::npos ? cs : cs.substr(0, end));
}

// The quote is escaped too because the error page puts the address inside an href attribute as
// well as in text.
std::wstring EscapeHtml(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) {
    if (c == L'<')
      out += L"&lt;";
    else if (c == L'>')
      out += L"&gt;";
    else if (c == L'&')
      out += L"&amp;";
    else if (c == L'"')
      out += L"&quot;";
    else
      out += c;
  }
  return out;
}

// A script without a type counts as JavaScript. Other types, such as a text/template block, are
// data and never enter m_scripts.
bool IsScriptType(const Node* n) {
  std::wstring t = ToLower(Trim(n->AttrOr(L"type")));
  return t.empty() || t.find(L"javascript") != std::wstring::npos || t.find(L"ecmascript") != std::wstring::npos;
}

}  // namespace

// m_layout keeps a reference to m_fonts, so m_fonts must stay declared before it. Image sizes are
// looked up in this page's own images on each layout.
Page::Page(WebView& view, const std::wstring& url)
    : m_view(view),
      m_url(url),
      m_layout(m_fonts, [this](const std::wstring& u, int& w, int& h) { return ImageSize(u, w, h); }) {}

// The shared flag drops first: fetch and timer callbacks hold a raw this, and the flag marks them
// as belonging to a dead page before abandoned fetches are cancelled.
Page::~Page() {
  *m_alive = false;
  if (Runtime* rt = Runtime::Get()) {
    for (unsigned id : m_timers) rt->StopTimer(id);
    rt->CancelAbandonedFetches();
  }
  m_script.reset();  // before the document its wrappers point into
}

void Page::Start() {
  Runtime::Get()->Fetch(m_url, m_alive, [this](FetchResult& r) { OnDocument(r); });
}

// A failed load builds a small error page without a ScriptHost, so m_script stays null and later
// script calls do nothing. A good one is parsed, scanned and, if nothing blocks, run at once.
void Page::OnDocument(FetchResult& r) {
  m_documentDone = true;
  if (!r.ok) {
    Runtime::Log(1, L"page failed to load: " + r.error);
    const std::wstring scheme = UrlScheme(m_url);
    if (r.status == 0 && (scheme == L"http" || scheme == L"https")) {
      // No answer at all: the site is out of reach. The page says so in the user's language and
      // offers to load the address again; the reason is in the log.
      ParseHtml(m_doc,
                L"<html><head><title>无法连接到软件站</title></head>"
                L"<body style=\"font-family: Microsoft YaHei; color: #333; margin: 48px\">"
                L"<h3>无法连接到软件站</h3><p>" +
                    EscapeHtml(m_url) +
                    L"</p><p style=\"color: #888\">请检查网络连接，或稍后再试。</p>"
                    L"<p><a id=\"retry\" style=\"color: #1e88e5\" href=\"" +
                    EscapeHtml(m_url) + L"\">重试</a></p></body></html>");
    } else {
      ParseHtml(
          m_doc,
          L"<html><head><title>无法显示此页</title></head><body style=\"font-family: Microsoft YaHei; color: #333\">"
          L"<h3>无法显示此页</h3><p>" +
              EscapeHtml(m_url) + L"</p><p style=\"color: #888\">" + EscapeHtml(r.error) + L"</p></body></html>");
    }
    // The error page has no scripts to wait for; marking them as run lets MaybeFinish count it as
    // loaded.
    m_scriptsRan = true;
    MaybeFinish();
    m_view.Invalidate();
    return;
  }
  // After a redirect, relative links, the trust test and the scheme checks must all use the final
  // address, so this comes before them.
  if (!r.finalUrl.empty()) m_url = r.finalUrl;
  ParseHtml(m_doc, DecodeText(r.body, CharsetOf(r.contentType)));
  // Trust follows the address the body came from; one that could not be read is no address.
  bool trusted = r.finalUrlKnown && Runtime::Get()->IsTrusted(m_url);
  m_script = std::make_unique<ScriptHost>(*this, trusted, kScriptBudgetMs);
  Scan();
  // Needed for a page without external sheets or scripts, where no fetch callback would ever start
  // the inline ones.
  MaybeRunScripts();
  m_view.Invalidate();
}

// Gives each sheet and script a slot in document order, whatever order the answers arrive in; that
// keeps the cascade and the script order right.
void Page::Scan() {
  std::vector<Node*> all;
  m_doc.CollectElements(m_doc.Root(), all);
  for (Node* n : all) {
    if (n->Is(L"style")) {
      SheetSlot slot;
      slot.sheet = std::make_unique<StyleSheet>();
      ParseStyleSheet(n->TextContent(), m_url, *slot.sheet);
      m_sheets.push_back(std::move(slot));
    } else if (n->Is(L"link") && ToLower(n->AttrOr(L"rel")).find(L"stylesheet") != std::wstring::npos &&
               n->Attr(L"href")) {
      std::wstring href = ResolveUrl(m_url, *n->Attr(L"href"));
      // The callback keeps an index, not a pointer, because m_sheets can reallocate while the scan
      // goes on adding slots.
      size_t index = m_sheets.size();
      m_sheets.emplace_back();
      m_sheets.back().pending = true;
      ++m_pendingBlocking;
      FetchResource(href, [this, index, href](FetchResult& r) {
        m_sheets[index].pending = false;
        --m_pendingBlocking;
        // A failed sheet still gets an empty StyleSheet, and the page goes on without its rules.
        m_sheets[index].sheet = std::make_unique<StyleSheet>();
        if (r.ok)
          ParseStyleSheet(DecodeText(r.body, CharsetOf(r.contentType)), r.finalUrl.empty() ? href : r.finalUrl,
                          *m_sheets[index].sheet);
        else
          Runtime::Log(1, L"style sheet failed to load: " + r.error);
        m_styleDirty = true;
        MaybeRunScripts();
        m_view.Invalidate();
      });
    } else if (n->Is(L"script") && IsScriptType(n)) {
      ScriptItem item;
      if (const std::wstring* src = n->Attr(L"src")) {
        item.name = ResolveUrl(m_url, *src);
        item.pending = true;
        // This is the position the push_back below will fill, so the callback must not run before
        // this pass of the loop ends.
        size_t index = m_scripts.size();
        ++m_pendingBlocking;
        FetchResource(item.name, [this, index](FetchResult& r) {
          m_scripts[index].pending = false;
          --m_pendingBlocking;
          if (r.ok)
            m_scripts[index].code = DecodeText(r.body, CharsetOf(r.contentType));
          else {
            // A failed script is skipped in MaybeRunScripts but no longer blocks the others.
            m_scripts[index].failed = true;
            Runtime::Log(1, L"script failed to load: " + r.error);
          }
          MaybeRunScripts();
        });
      } else {
        // The number counts all scripts so far, external ones included: an inline script after two
        // external ones is number 3.
        item.name = m_url + L" (inline script " + std::to_wstring(m_scripts.size() + 1) + L")";
        item.code = n->TextContent();
      }
      m_scripts.push_back(std::move(item));
    }
  }
  EnsureStyle();  // requests the images the page shows before its scripts run
}

void Page::FetchResource(const std::wstring& url, std::function<void(FetchResult&)> done) {
  std::wstring from = UrlScheme(m_url), to = UrlScheme(url);
  if ((from == L"http" || from == L"https") && to != L"http" && to != L"https") {
    // As in browsers, a page from the network gets nothing from the local disk. The answer
    // comes later, as a fetched one would, so that the counting of outstanding loads holds.
    Runtime::Get()->Post(m_alive, [url, done] {
      FetchResult r;
      r.finalUrl = url;
      r.error = L"local resource refused for a network page: " + url;
      done(r);
    });
    return;
  }
  Runtime::Get()->Fetch(url, m_alive, std::move(done));
}

// Called after every blocking load, but goes past the first line only once, when the last sheet or
// script is in. The flag is set before any script runs, so a nested call returns at once.
void Page::MaybeRunScripts() {
  if (!m_documentDone || m_scriptsRan || m_pendingBlocking > 0) return;
  m_scriptsRan = true;
  unsigned before = m_doc.Version();
  for (auto& s : m_scripts)
    if (!s.failed && m_script) m_script->Run(s.code, s.name);
  if (m_script) m_script->FireDocumentEvent(L"DOMContentLoaded");
  AfterScript(before);
  MaybeFinish();
}

void Page::MaybeFinish() {
  if (m_loaded || !m_scriptsRan) return;
  // Styling comes before the counters are read because it may request new images, and the page
  // must wait for those too.
  EnsureStyle();
  if (m_pendingImages > 0 || m_pendingBlocking > 0) return;
  // Set before the load event, so that anything its handler triggers cannot fire the event a
  // second time.
  m_loaded = true;
  if (m_script) {
    unsigned before = m_doc.Version();
    m_script->FireWindowEvent(L"load");
    AfterScript(before);
  }
}

// The document version tells whether a script changed anything; one that only read the document
// costs no restyle or repaint.
void Page::AfterScript(unsigned versionBefore) {
  if (m_doc.Version() != versionBefore) {
    m_styleDirty = true;
    m_view.Invalidate();
  }
}

void Page::RequestImage(const std::wstring& rawUrl) {
  if (rawUrl.empty()) return;
  std::wstring url = ResolveUrl(m_url, rawUrl);
  // An entry stays even when its load failed. Each arrival marks the style dirty and EnsureStyle
  // asks for all images again, so without this test a broken image would be fetched forever.
  if (m_images.count(url)) return;
  // Creates the entry, pending by default.
  m_images[url];
  ++m_pendingImages;
  FetchResource(url, [this, url](FetchResult& r) {
    ImageEntry& e = m_images[url];
    e.pending = false;
    --m_pendingImages;
    if (r.ok) e.bitmap = DecodeImage(r.body);
    if (!r.ok)
      Runtime::Log(1, L"image failed to load: " + r.error);
    else if (!e.bitmap)
      Runtime::Log(1, L"image cannot be decoded: " + url);
    m_styleDirty = true;  // intrinsic sizes change the layout
    MaybeFinish();
    m_view.Invalidate();
  });
}

// Recomputes when a sheet, image or hover change set the dirty flag or when the document version
// moved on; otherwise it is cheap enough to call before every use.
void Page::EnsureStyle() {
  if (!m_styleDirty && m_styleVersion == m_doc.Version()) return;
  std::vector<const StyleSheet*> sheets;
  // Sheets still on their way are left out; the rest keep document order.
  for (auto& s : m_sheets)
    if (s.sheet) sheets.push_back(s.sheet.get());
  m_resolver.SetSheets(sheets);
  m_resolver.ComputeAll(m_doc);
  m_styleVersion = m_doc.Version();
  m_styleDirty = false;
  // No real width equals -1, so the next LayoutFor rebuilds the boxes, which point at the computed
  // styles.
  m_layoutWidth = -1;
  std::vector<Node*> all;
  m_doc.CollectElements(m_doc.Root(), all);
  for (Node* n : all) {
    if (n->Is(L"img") && n->Attr(L"src")) RequestImage(*n->Attr(L"src"));
    if (n->style && n->style->display != Display::None && !n->style->backgroundImage.empty())
      RequestImage(n->style->backgroundImage);
  }
}

// Null until the document has arrived. The tree is cached per width and document version and
// belongs to the page; a returned pointer is good only until the next rebuild.
LayoutBox* Page::LayoutFor(float width) {
  if (!m_documentDone) return nullptr;
  EnsureStyle();
  if (!m_root || m_layoutWidth != width || m_layoutVersion != m_doc.Version()) {
    m_root = m_layout.Run(m_doc, width);
    m_layoutWidth = width;
    m_layoutVersion = m_doc.Version();
  }
  return m_root.get();
}

// Resolves the address as RequestImage does, or the key would not match. False until the bitmap is
// decoded; its arrival then forces a new layout.
bool Page::ImageSize(const std::wstring& url, int& w, int& h) {
  auto it = m_images.find(ResolveUrl(m_url, url));
  if (it == m_images.end() || !it->second.bitmap) return false;
  w = (int)it->second.bitmap->GetWidth();
  h = (int)it->second.bitmap->GetHeight();
  return true;
}

Gdiplus::Image* Page::ImageFor(const std::wstring& url) {
  auto it = m_images.find(ResolveUrl(m_url, url));
  return it == m_images.end() ? nullptr : it->second.bitmap.get();
}

void Page::ScriptLog(int level, const std::wstring& text) { Runtime::Log(level, text + L" [" + m_url + L"]"); }

unsigned Page::StartScriptTimer(unsigned ms, bool repeat) {
  if (m_timers.size() >= kMaxTimers) {
    ScriptLog(1, L"too many timers; setTimeout/setInterval refused");
    return 0;
  }
  // The callback needs the id that StartTimer returns only after the callback was made, so both
  // share this cell.
  auto id = std::make_shared<unsigned>(0);
  *id = Runtime::Get()->StartTimer(ms, repeat, m_alive, [this, id, repeat] {
    // A one-shot timer leaves the set before its handler runs, so a handler that calls setTimeout
    // again has its slot free even at the limit of 256.
    if (!repeat) m_timers.erase(*id);
    if (!m_script) return;
    unsigned before = m_doc.Version();
    m_script->FireTimer(*id, !repeat);
    AfterScript(before);
  });
  m_timers.insert(*id);
  return *id;
}

void Page::StopScriptTimer(unsigned id) {
  // An id this page does not hold is ignored, so a script can stop only its own page's timers.
  if (m_timers.erase(id)) Runtime::Get()->StopTimer(id);
}

void Page::NavigateLater(const std::wstring& url) {
  // As in browsers, a page from the network may not open local files: a local page of the
  // application folder is trusted with the native functions.
  std::wstring from = UrlScheme(m_url), to = UrlScheme(url);
  if ((from == L"http" || from == L"https") && to != L"http" && to != L"https") {
    ScriptLog(1, L"navigation to " + url + L" refused");
    return;
  }
  WebView* view = &m_view;
  // Posted, so that the script or click that asked for the navigation finishes before the view
  // loads something else.
  Runtime::Get()->Post(m_alive, [view, url] { view->Load(url, true); });
}

// The chain runs from the element up to the root; null gives an empty chain and clears all
// hovering.
bool Page::SetHover(Node* element) {
  std::vector<Node*> chain;
  for (Node* n = element; n; n = n->parent) chain.push_back(n);
  if (chain == m_hoverChain) return false;
  // Old flags are cleared before new ones are set: the chains usually share ancestors, which would
  // otherwise end up not hovered.
  for (Node* n : m_hoverChain) n->hovered = false;
  for (Node* n : chain) n->hovered = true;
  m_hoverChain = chain;
  if (m_resolver.UsesHover()) {
    m_styleDirty = true;
    return true;
  }
  return false;
}

void Page::Click(Node* element, int x, int y) {
  unsigned before = m_doc.Version();
  bool prevented = m_script && m_script->DispatchEvent(element, L"click", x, y);
  AfterScript(before);
  if (prevented) return;
  // Finds the nearest enclosing link, so a click on an image inside one works. An anchor without
  // href is passed over.
  for (Node* n = element; n; n = n->parent) {
    if (!n->Is(L"a") || !n->Attr(L"href")) continue;
    std::wstring href = Trim(*n->Attr(L"href"));
    // An empty or fragment link ends the click here without navigation.
    if (href.empty() || href[0] == L'#') return;
    if (UrlScheme(href) == L"javascript") {
      // 11 is the length of "javascript:", so "javascript:go()" runs "go()".
      RunScript(href.substr(11));
      return;
    }
    NavigateLater(ResolveUrl(m_url, href));
    return;
  }
}

bool Page::RunScript(const std::wstring& code) {
  // There is no engine before the document arrives or on an error page.
  if (!m_script) return false;
  unsigned before = m_doc.Version();
  bool ok = m_script->Run(code, L"wkeRunScript");
  AfterScript(before);
  return ok;
}

}  // namespace wke
