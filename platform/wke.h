// The web view library wke.dll: loads a page from a URL or a local file, lays it out and draws
// it, runs its scripts, keeps a history, and offers native functions to trusted pages.
// Every call is made on one thread, the UI thread (the one that creates the first view).
#pragma once

#include <windows.h>

#ifdef WKE_BUILD
#define WKE_API extern "C" __declspec(dllexport)
#else
#define WKE_API extern "C" __declspec(dllimport)
#endif

namespace Gdiplus {
class Graphics;
}

struct wkeViewObject;
typedef wkeViewObject* wkeWebView;

// Script values handed to and returned by native functions. A value from jsArg is valid only
// during the native call that received it; texts from jsToStringW live as long as that call.
typedef void* jsExecState;
typedef long long jsValue;
typedef jsValue(__cdecl* jsNativeFunction)(jsExecState es);

// Library lifetime. wkeInitialize is called by the first wkeCreateWebView; it binds the library
// to the calling thread. wkeShutdown destroys the views still alive and frees the library.
WKE_API void __cdecl wkeInitialize();
WKE_API void __cdecl wkeShutdown();

// Native functions appear as global functions of the scripts of trusted pages only: local files
// under "webpage\" of the application folder (the executable's folder) and pages of the
// trusted origin ("scheme://host[:port]", default http://127.0.0.1:8790). A page of any other
// origin never sees them. argCount is the number of arguments the function receives (missing
// ones are undefined, extra ones dropped). Binding applies to pages loaded afterwards.
WKE_API void __cdecl jsBindFunction(const char* name, jsNativeFunction fn, unsigned argCount);
WKE_API void __cdecl wkeSetTrustedOrigin(const wchar_t* origin);

WKE_API jsValue __cdecl jsArg(jsExecState es, int index);
WKE_API int __cdecl jsArgCount(jsExecState es);
WKE_API int __cdecl jsToInt(jsExecState es, jsValue v);
WKE_API const wchar_t* __cdecl jsToStringW(jsExecState es, jsValue v);
WKE_API bool __cdecl jsToBoolean(jsExecState es, jsValue v);
WKE_API jsValue __cdecl jsInt(int n);
WKE_API jsValue __cdecl jsUndefined();

// A native function, and the log and paint callbacks, must not throw: the library and the
// program link their own C++ runtimes, so an exception cannot cross between them.
// Where the library's log lines go (console.log of pages, script errors, failed loads).
// level: 0 trace, 1 warning. Without a callback lines go to OutputDebugString.
typedef void(__cdecl* wkeLogCallback)(int level, const wchar_t* line, void* param);
WKE_API void __cdecl wkeSetLogCallback(wkeLogCallback cb, void* param);

// Called (on the UI thread) whenever the page's drawing has changed and should be repainted.
typedef void(__cdecl* wkePaintUpdatedCallback)(wkeWebView view, void* param);

enum wkeCursorType { WKE_CURSOR_ARROW = 0, WKE_CURSOR_HAND = 1, WKE_CURSOR_TEXT = 2 };

WKE_API wkeWebView __cdecl wkeCreateWebView();
WKE_API void __cdecl wkeDestroyWebView(wkeWebView view);
WKE_API void __cdecl wkeOnPaintUpdated(wkeWebView view, wkePaintUpdatedCallback cb, void* param);

// Loading. A URL is http(s):// or file:///; a file path that is relative is taken from the
// application folder. Both add a history entry.
WKE_API void __cdecl wkeLoadURL(wkeWebView view, const wchar_t* url);
WKE_API void __cdecl wkeLoadFile(wkeWebView view, const wchar_t* path);
// True once the current page, its style sheets, scripts and images have all arrived (or
// failed) and its scripts have run.
WKE_API bool __cdecl wkeIsLoadComplete(wkeWebView view);
WKE_API bool __cdecl wkeCanGoBack(wkeWebView view);
WKE_API bool __cdecl wkeGoBack(wkeWebView view);
WKE_API const wchar_t* __cdecl wkeGetURL(wkeWebView view);
WKE_API const wchar_t* __cdecl wkeGetTitle(wkeWebView view);
// Runs a script in the current page (with the page's time budget); returns false on an error.
WKE_API bool __cdecl wkeRunScript(wkeWebView view, const wchar_t* script);

// Size of the view in pixels; the page is laid out to the width.
WKE_API void __cdecl wkeResize(wkeWebView view, int width, int height);
WKE_API int __cdecl wkeGetContentHeight(wkeWebView view);
WKE_API int __cdecl wkeGetScrollY(wkeWebView view);
// Draws the visible part of the page with its top-left corner at (x, y).
WKE_API void __cdecl wkePaint(wkeWebView view, HDC hdc, int x, int y);
WKE_API void __cdecl wkePaintGraphics(wkeWebView view, Gdiplus::Graphics* graphics, int x, int y);

// Mouse input in view coordinates. message is WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP or
// WM_MOUSELEAVE; a press and a release on the same element make a click. Returns true when the
// page used the event.
WKE_API bool __cdecl wkeFireMouseEvent(wkeWebView view, unsigned message, int x, int y, unsigned flags);
// delta as in WM_MOUSEWHEEL (120 per notch, positive scrolls up).
WKE_API bool __cdecl wkeFireMouseWheelEvent(wkeWebView view, int x, int y, int delta, unsigned flags);
WKE_API int __cdecl wkeGetCursorType(wkeWebView view);

// The view as an object, for callers that prefer member calls.
struct wkeViewObject {
  bool IsLoadComplete() { return wkeIsLoadComplete(this); }
  bool GoBack() { return wkeGoBack(this); }
  bool CanGoBack() { return wkeCanGoBack(this); }
  void LoadURL(const wchar_t* url) { wkeLoadURL(this, url); }
  void LoadFile(const wchar_t* path) { wkeLoadFile(this, path); }
  void Resize(int width, int height) { wkeResize(this, width, height); }
  void Paint(HDC hdc, int x, int y) { wkePaint(this, hdc, x, y); }
  const wchar_t* GetURL() { return wkeGetURL(this); }
  const wchar_t* GetTitle() { return wkeGetTitle(this); }

 private:
  wkeViewObject() = delete;
};
