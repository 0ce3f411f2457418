// The web view control: sizing, drawing and mouse input handed to wke.dll, and the library's
// log lines into the toolkit's log. The trusted origin is the program's to set (start-up hands
// the library the same site URL as the companion library); the control never reads it.
#include "runtime/wkeview/DuiWkeView.h"

#include "platform/toolkit/DuiSystem.h"

namespace {

// The library's callbacks run inside wke.dll's calls: nothing may be thrown back into it (each
// side links its own C++ runtime).
void __cdecl ForwardLog(int level, const wchar_t* line, void*) {
  try {
    DuiLogEvent(level ? LOG_LEVEL_WARNING : LOG_LEVEL_DEBUG, L"wke: %ls", line);
  } catch (...) {
  }
}

}  // namespace

DUI_IMPLEMENT_CONTROL_CLASS(CDuiWkeView, CControlBase)

CDuiWkeView::CDuiWkeView(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}

CDuiWkeView::~CDuiWkeView() {
  if (m_pWebView) wkeDestroyWebView(m_pWebView);
}

HRESULT CDuiWkeView::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"url") {
    BOOL isFile = value.Find(L"://") < 0;
    Load(value, isFile);
    return S_OK;
  }
  return CControlBase::SetAttribute(name, value, loading);
}

void CDuiWkeView::SetControlRect(CRect rc) {
  CControlBase::SetControlRect(rc);
  if (!m_pWebView) {
    static bool s_started = false;
    if (!s_started) {
      s_started = true;
      wkeSetLogCallback(ForwardLog, nullptr);
    }
    m_pWebView = wkeCreateWebView();
    wkeOnPaintUpdated(m_pWebView, &CDuiWkeView::OnPaintUpdated, this);
    if (!m_strPending.IsEmpty()) {
      CString pending = m_strPending;
      m_strPending.Empty();
      Load(pending, m_bPendingIsFile);
    }
  }
  wkeResize(m_pWebView, rc.Width(), rc.Height());
}

void CDuiWkeView::Draw(HDC hDC, CRect) {
  if (m_pWebView) wkePaint(m_pWebView, hDC, m_rc.left, m_rc.top);
  m_bUpdate = TRUE;
}

void __cdecl CDuiWkeView::OnPaintUpdated(wkeWebView, void* param) {
  try {
    static_cast<CDuiWkeView*>(param)->UpdateControl(TRUE);
  } catch (...) {
  }
}

BOOL CDuiWkeView::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_pWebView) return FALSE;
  if (point.x == -10000 && point.y == -10000) return FALSE;  // the dialog's "mouse gone" probe
  wkeFireMouseEvent(m_pWebView, WM_MOUSEMOVE, point.x - m_rc.left, point.y - m_rc.top, nFlags);
  int cursor = wkeGetCursorType(m_pWebView);
  ::SetCursor(::LoadCursorW(nullptr, cursor == WKE_CURSOR_HAND   ? IDC_HAND
                                     : cursor == WKE_CURSOR_TEXT ? IDC_IBEAM
                                                                 : IDC_ARROW));
  return FALSE;  // the view asks for its own redraw when hovering changed the page
}

BOOL CDuiWkeView::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_pWebView) wkeFireMouseEvent(m_pWebView, WM_LBUTTONDOWN, point.x - m_rc.left, point.y - m_rc.top, nFlags);
  return CControlBase::OnLButtonDown(nFlags, point);
}

BOOL CDuiWkeView::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_pWebView) wkeFireMouseEvent(m_pWebView, WM_LBUTTONUP, point.x - m_rc.left, point.y - m_rc.top, nFlags);
  return CControlBase::OnLButtonUp(nFlags, point);
}

BOOL CDuiWkeView::OnMouseLeave() {
  if (m_pWebView) wkeFireMouseEvent(m_pWebView, WM_MOUSELEAVE, 0, 0, 0);
  return CControlBase::OnMouseLeave();
}

BOOL CDuiWkeView::OnScroll(BOOL bVertical, UINT nFlags, CPoint point) {
  if (!m_pWebView || !bVertical) return FALSE;
  // nFlags: 1 scrolls down, 0 up; one notch each.
  return wkeFireMouseWheelEvent(m_pWebView, point.x - m_rc.left, point.y - m_rc.top,
                                nFlags == 1 ? -WHEEL_DELTA : WHEEL_DELTA, 0)
             ? TRUE
             : FALSE;
}

void CDuiWkeView::Load(const CString& target, BOOL isFile) {
  if (target.IsEmpty()) return;
  if (!m_pWebView) {
    m_strPending = target;
    m_bPendingIsFile = isFile;
    return;
  }
  if (isFile)
    wkeLoadFile(m_pWebView, target);
  else
    wkeLoadURL(m_pWebView, target);
}

void CDuiWkeView::LoadFile(const CString& path) { Load(path, TRUE); }

void CDuiWkeView::Navigate(const CString& url) { Load(url, FALSE); }

BOOL CDuiWkeView::GoBack() { return m_pWebView && wkeGoBack(m_pWebView) ? TRUE : FALSE; }
