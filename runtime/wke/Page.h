// One loaded page: fetches the document and what it needs, keeps its style sheets, images and
// script engine, and answers the loaded test.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/wke/Dom.h"
#include "runtime/wke/FontCache.h"
#include "runtime/wke/Layout.h"
#include "runtime/wke/ScriptHost.h"
#include "runtime/wke/Style.h"

namespace Gdiplus {
class Bitmap;
class Image;
}  // namespace Gdiplus

namespace wke {

class WebView;
struct FetchResult;

class Page : public ScriptPage {
 public:
  static constexpr unsigned kScriptBudgetMs = 1000;
  static constexpr size_t kMaxTimers = 256;

  Page(WebView& view, const std::wstring& url);
  ~Page() override;
  void Start();

  // ScriptPage
  Document& Doc() override { return m_doc; }
  const std::wstring& Url() override { return m_url; }
  void ScriptLog(int level, const std::wstring& text) override;
  unsigned StartScriptTimer(unsigned ms, bool repeat) override;
  void StopScriptTimer(unsigned id) override;
  void NavigateLater(const std::wstring& url) override;

  bool Loaded() const { return m_loaded; }
  bool InScript() const { return m_script && m_script->Running(); }
  LayoutBox* LayoutFor(float width);
  Gdiplus::Image* ImageFor(const std::wstring& url);
  FontCache& Fonts() { return m_fonts; }
  // Sets the hover chain to the element under the mouse; true when the drawing changes.
  bool SetHover(Node* element);
  // A click on element: script handlers first, then the link it lies in.
  void Click(Node* element, int x, int y);
  bool RunScript(const std::wstring& code);

 private:
  struct SheetSlot {
    std::unique_ptr<StyleSheet> sheet;
    bool pending = false;
  };
  struct ScriptItem {
    std::wstring name;
    std::wstring code;
    bool pending = false;
    bool failed = false;
  };
  struct ImageEntry {
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    bool pending = true;
  };

  void OnDocument(FetchResult& r);
  void FetchResource(const std::wstring& url, std::function<void(FetchResult&)> done);
  void Scan();
  void RequestImage(const std::wstring& url);
  void EnsureStyle();
  void MaybeRunScripts();
  void MaybeFinish();
  void AfterScript(unsigned versionBefore);
  bool ImageSize(const std::wstring& url, int& w, int& h);

  WebView& m_view;
  std::wstring m_url;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  Document m_doc;
  FontCache m_fonts;
  StyleResolver m_resolver;
  LayoutEngine m_layout;
  std::vector<SheetSlot> m_sheets;
  std::vector<ScriptItem> m_scripts;
  std::map<std::wstring, ImageEntry> m_images;
  std::unique_ptr<ScriptHost> m_script;
  std::unique_ptr<LayoutBox> m_root;
  std::set<unsigned> m_timers;
  unsigned m_styleVersion = 0, m_layoutVersion = 0;
  float m_layoutWidth = -1;
  bool m_styleDirty = true;
  bool m_documentDone = false, m_scriptsRan = false, m_loaded = false;
  int m_pendingBlocking = 0, m_pendingImages = 0;
  std::vector<Node*> m_hoverChain;
};

}  // namespace wke
