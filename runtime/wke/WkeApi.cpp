// The exported entry points of wke.dll. Each runs its body under Guarded: no exception leaves.
#include <algorithm>
#include <memory>

#include "platform/wke.h"
#include "runtime/wke/ApiGuard.h"
#include "runtime/wke/Gdip.h"
#include "runtime/wke/Runtime.h"
#include "runtime/wke/Text.h"
#include "runtime/wke/WebView.h"

using wke::Guarded;
using wke::GuardedVoid;
using wke::Runtime;
using wke::WebView;

// The C interface turns handles into WebView objects and passes the calls on. A handle is the
// view's own address, and Live accepts it only while it stands in the runtime's list, so calls
// with an unknown or destroyed handle do nothing or return a neutral value. wkeCreateWebView adds
// to that list and wkeDestroyWebView removes from it. Creating a view also runs Runtime::Init,
// while function binding, origin and log go through static functions of Runtime and need no view.
WKE_API void __cdecl wkeInitialize() {
  GuardedVoid("wkeInitialize", [&] { Runtime::Init(); });
}

WKE_API void __cdecl wkeShutdown() {
  GuardedVoid("wkeShutdown", [&] {
    Runtime* rt = Runtime::Get();
    if (!rt) return;
    // A copy, so that the loop does not depend on the runtime's list while views are being
    // destroyed. They go before Runtime::Shutdown, while the runtime they use still exists.
    auto views = rt->Views();
    for (wkeViewObject* v : views) delete WebView::From(v);
    rt->Views().clear();
    Runtime::Shutdown();
  });
}

WKE_API void __cdecl jsBindFunction(const char* name, jsNativeFunction fn, unsigned argCount) {
  GuardedVoid("jsBindFunction", [&] {
    if (!name || !*name) return;
    auto& bound = Runtime::Bound();
    // Binding a name again replaces its function and argument count in place, so the list keeps
    // one entry for it. A null or empty name is ignored.
    for (auto& b : bound)
      if (b.name == name) {
        b.fn = fn;
        b.argCount = argCount;
        return;
      }
    bound.push_back({name, fn, argCount});
  });
}

WKE_API void __cdecl wkeSetTrustedOrigin(const wchar_t* origin) {
  // A null origin is passed on as an empty string.
  GuardedVoid("wkeSetTrustedOrigin", [&] { Runtime::SetTrustedOrigin(origin ? origin : L""); });
}

WKE_API void __cdecl wkeSetLogCallback(wkeLogCallback cb, void* param) {
  GuardedVoid("wkeSetLogCallback", [&] { Runtime::SetLog(cb, param); });
}

WKE_API wkeWebView __cdecl wkeCreateWebView() {
  return Guarded<wkeWebView>("wkeCreateWebView", nullptr, [&]() -> wkeWebView {
    Runtime& rt = Runtime::Init();
    auto view = std::make_unique<WebView>();
    // The unique_ptr still owns the view here: should push_back throw, the view is deleted and no
    // handle gets out.
    rt.Views().push_back(view->Handle());
    return view.release()->Handle();
  });
}

WKE_API void __cdecl wkeDestroyWebView(wkeWebView view) {
  GuardedVoid("wkeDestroyWebView", [&] {
    Runtime* rt = Runtime::Get();
    if (!view || !rt) return;
    auto& views = rt->Views();
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return;  // unknown or already destroyed
    // Removed from the list first, so that Live refuses the handle from now on, even if the object
    // itself has to wait for its script.
    views.erase(it);
    WebView* doomed = WebView::From(view);
    if (doomed->InScript()) {
      // Destroyed from within its own page's script: the view goes once that script returns.
      auto id = std::make_shared<unsigned>(0);
      *id = rt->StartTimer(20, true, std::make_shared<bool>(true), [doomed, id] {
        // Checked again on every tick, 20 ms apart, until the script has returned.
        if (doomed->InScript()) return;
        // The callback is made before StartTimer returns the timer's number, hence the shared id
        // filled in afterwards. Stopping the timer before the delete keeps a later tick from using
        // the view again.
        Runtime::Get()->StopTimer(*id);
        delete doomed;
      });
      return;
    }
    delete doomed;
  });
}

static WebView* Live(wkeWebView view) {
  Runtime* rt = Runtime::Get();
  if (!view || !rt) return nullptr;
  auto& views = rt->Views();
  // The search compares addresses without reading through the handle, so a stale pointer is not
  // followed.
  return std::find(views.begin(), views.end(), view) != views.end() ? WebView::From(view) : nullptr;
}

WKE_API void __cdecl wkeOnPaintUpdated(wkeWebView view, wkePaintUpdatedCallback cb, void* param) {
  GuardedVoid("wkeOnPaintUpdated", [&] {
    if (WebView* v = Live(view)) v->SetPaintCallback(cb, param);
  });
}

WKE_API void __cdecl wkeLoadURL(wkeWebView view, const wchar_t* url) {
  GuardedVoid("wkeLoadURL", [&] {
    // A null url is ignored, and the page shown stays.
    if (WebView* v = Live(view); v && url) v->Load(url, true);
  });
}

WKE_API void __cdecl wkeLoadFile(wkeWebView view, const wchar_t* path) {
  GuardedVoid("wkeLoadFile", [&] {
    if (WebView* v = Live(view); v && path) v->LoadFile(path);
  });
}

WKE_API bool __cdecl wkeIsLoadComplete(wkeWebView view) {
  return Guarded<bool>("wkeIsLoadComplete", false, [&]() -> bool {
    WebView* v = Live(view);
    return v && v->IsLoadComplete();
  });
}

WKE_API bool __cdecl wkeCanGoBack(wkeWebView view) {
  return Guarded<bool>("wkeCanGoBack", false, [&]() -> bool {
    WebView* v = Live(view);
    return v && v->CanGoBack();
  });
}

WKE_API bool __cdecl wkeGoBack(wkeWebView view) {
  return Guarded<bool>("wkeGoBack", false, [&]() -> bool {
    WebView* v = Live(view);
    return v && v->GoBack();
  });
}

WKE_API const wchar_t* __cdecl wkeGetURL(wkeWebView view) {
  return Guarded<const wchar_t*>("wkeGetURL", L"", [&]() -> const wchar_t* {
    WebView* v = Live(view);
    // The caller gets a pointer and not a copy: it has to take the text before the view loads
    // another page or is destroyed.
    return v ? v->Url().c_str() : L"";
  });
}

WKE_API const wchar_t* __cdecl wkeGetTitle(wkeWebView view) {
  return Guarded<const wchar_t*>("wkeGetTitle", L"", [&]() -> const wchar_t* {
    WebView* v = Live(view);
    // Points into the view's m_title, which the next wkeGetTitle for the same view overwrites.
    return v ? v->Title().c_str() : L"";
  });
}

WKE_API bool __cdecl wkeRunScript(wkeWebView view, const wchar_t* script) {
  return Guarded<bool>("wkeRunScript", false, [&]() -> bool {
    WebView* v = Live(view);
    return v && script && v->RunScript(script);
  });
}

WKE_API void __cdecl wkeResize(wkeWebView view, int width, int height) {
  GuardedVoid("wkeResize", [&] {
    // Negative sizes become 0 in Resize, and a view without area paints nothing.
    if (WebView* v = Live(view)) v->Resize(width, height);
  });
}

WKE_API int __cdecl wkeGetContentHeight(wkeWebView view) {
  return Guarded<int>("wkeGetContentHeight", 0, [&]() -> int {
    WebView* v = Live(view);
    // May lay the page out at the current width first, so the answer depends on the last
    // wkeResize.
    return v ? v->ContentHeight() : 0;
  });
}

WKE_API int __cdecl wkeGetScrollY(wkeWebView view) {
  return Guarded<int>("wkeGetScrollY", 0, [&]() -> int {
    WebView* v = Live(view);
    // The position is kept as a float and cut here: 47.5 is reported as 47.
    return v ? v->ScrollY() : 0;
  });
}

WKE_API void __cdecl wkePaint(wkeWebView view, HDC hdc, int x, int y) {
  GuardedVoid("wkePaint", [&] {
    WebView* v = Live(view);
    if (v && hdc) v->Paint(hdc, x, y);
  });
}

WKE_API void __cdecl wkePaintGraphics(wkeWebView view, Gdiplus::Graphics* graphics, int x, int y) {
  GuardedVoid("wkePaintGraphics", [&] {
    WebView* v = Live(view);
    if (v && graphics) v->Paint(*graphics, x, y);
  });
}

WKE_API bool __cdecl wkeFireMouseEvent(wkeWebView view, unsigned message, int x, int y, unsigned) {
  return Guarded<bool>("wkeFireMouseEvent", false, [&]() -> bool {
    WebView* v = Live(view);
    // x and y count from the view's top left corner. For a move or a press, true means that an
    // element was hit; for a release, that it made a click. The last parameter is not used.
    return v && v->Mouse(message, x, y);
  });
}

WKE_API bool __cdecl wkeFireMouseWheelEvent(wkeWebView view, int x, int y, int delta, unsigned) {
  return Guarded<bool>("wkeFireMouseWheelEvent", false, [&]() -> bool {
    WebView* v = Live(view);
    // True only if the page moved: at either end of the content a further notch returns false.
    return v && v->Wheel(x, y, delta);
  });
}

WKE_API int __cdecl wkeGetCursorType(wkeWebView view) {
  return Guarded<int>("wkeGetCursorType", WKE_CURSOR_ARROW, [&]() -> int {
    WebView* v = Live(view);
    // Set by the last mouse move or leave, so the move has to be sent before asking.
    return v ? v->CursorType() : WKE_CURSOR_ARROW;
  });
}
