// CWnd: attaches C++ objects to windows through a window property and subclassing, and runs the
// framework's modal message loop.
#include "platform/framework/Wnd.h"

namespace {
// Key under which Attach stores the object pointer on the window. FromHandlePermanent reads it
// back, so a window without the property yields null.
const wchar_t kWndProp[] = L"Vandrel.CWnd";
}

// DestroyWindow sends WM_NCDESTROY before it returns, so StaticWindowProc still finds this object
// and detaches it here. Derived parts are already gone by then, so their overrides no longer see
// these messages.
CWnd::~CWnd() {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? static_cast<CWnd*>(::GetPropW(hWnd, kWndProp)) : nullptr; }

// Records the pairing on both sides but leaves the window procedure alone; messages reach the
// object only after SubclassWindow.
void CWnd::Attach(HWND hWnd) {
  m_hWnd = hWnd;
  ::SetPropW(hWnd, kWndProp, this);
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) ::RemovePropW(h, kWndProp);
  m_hWnd = nullptr;
  return h;
}

const wchar_t* AfxFrameWindowClass() {
  static ATOM atom = 0;
  // A failed registration leaves atom at zero, so the next call tries again.
  if (!atom) {
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"VandrelWnd";
    atom = ::RegisterClassExW(&wc);
  }
  return L"VandrelWnd";
}

BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                    HWND parent, UINT id, void* param) {
  // One object holds one window at a time; a second create is refused until the first is detached.
  if (m_hWnd) return FALSE;
  if (!className) className = AfxFrameWindowClass();
  // For a child window the menu argument carries the control id; for other styles the id is
  // dropped.
  HMENU menu = (style & WS_CHILD) ? (HMENU)(UINT_PTR)id : nullptr;
  HWND h = ::CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, parent, menu, ::GetModuleHandleW(nullptr), param);
  if (!h) return FALSE;
  // Subclassing happens after CreateWindowExW returns, so WM_NCCREATE and WM_CREATE go to the
  // class's own procedure and never reach WindowProc.
  return SubclassWindow(h);
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!hWnd || m_hWnd) return FALSE;
  // The property must be in place before the procedure is swapped, because StaticWindowProc finds
  // the object through it.
  Attach(hWnd);
  m_previousProc = (WNDPROC)::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)&CWnd::StaticWindowProc);
  return TRUE;
}

// Gives the window back alive with its earlier procedure; the object's destructor will no longer
// destroy it.
HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  if (m_previousProc) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_previousProc);
  m_previousProc = nullptr;
  return Detach();
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // m_hWnd is not cleared here; the WM_NCDESTROY branch of StaticWindowProc does that through
  // Detach.
  return ::DestroyWindow(m_hWnd);
}

void CWnd::MoveWindow(const RECT& rc, BOOL repaint) {
  ::MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, repaint);
}

void CWnd::GetWindowText(CString& text) const {
  int n = ::GetWindowTextLengthW(m_hWnd);
  if (n <= 0) {
    text.Empty();
    return;
  }
  wchar_t* buf = text.GetBuffer(n + 1);
  // The text can change between the two calls, so the length actually copied sets the final size.
  int got = ::GetWindowTextW(m_hWnd, buf, n + 1);
  text.ReleaseBuffer(got);
}

CString CWnd::GetWindowText() const {
  CString t;
  GetWindowText(t);
  return t;
}

void CWnd::ModifyStyle(DWORD remove, DWORD add) {
  // Bits are removed first and added second, so a bit named in both arguments ends up set.
  LONG_PTR s = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, (s & ~(LONG_PTR)remove) | add);
}

// Pumps messages for every window of the thread until EndModalLoop is called, the window is
// destroyed or WM_QUIT arrives.
int CWnd::RunModalLoop(DWORD) {
  m_inModalLoop = true;
  m_modalEnded = false;
  MSG msg;
  while (!m_modalEnded) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT: end this loop and leave the quit for the loops outside it.
      ::PostQuitMessage((int)msg.wParam);
      // GetMessage can run sent messages while it waits, so EndModalLoop may already have stored a
      // result; that result is kept.
      if (!m_modalEnded) m_modalResult = -1;
      break;
    }
    if (got < 0) break;
    if (!PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  m_inModalLoop = false;
  m_modalEnded = false;
  return m_modalResult;
}

// Only stores the result and raises the flag; RunModalLoop returns once the current message is
// done, and the window stays.
void CWnd::EndModalLoop(int result) {
  m_modalResult = result;
  m_modalEnded = true;
  // Wakes the loop, which may be waiting in GetMessage.
  if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

HBRUSH CWnd::CtlColor(HDC, UINT) { return nullptr; }

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Handing on to the replaced procedure keeps a subclassed standard control's own behaviour.
  if (m_previousProc) return ::CallWindowProcW(m_previousProc, m_hWnd, msg, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: {
      // Reflection: the child paints its own background when it answers.
      if (CWnd* child = FromHandlePermanent((HWND)lParam)) {
        if (HBRUSH brush = child->CtlColor((HDC)wParam, msg)) return (LRESULT)brush;
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProc(msg, wParam, lParam);
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = FromHandlePermanent(hWnd);
  if (!wnd) return ::DefWindowProcW(hWnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // The previous procedure is copied out because the member is cleared below. PostNcDestroy runs
    // last and only the local r is used after it, so an override may delete the object.
    WNDPROC prev = wnd->m_previousProc;
    LRESULT r = prev ? ::CallWindowProcW(prev, hWnd, msg, wParam, lParam) : ::DefWindowProcW(hWnd, msg, wParam, lParam);
    if (prev) ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)prev);
    wnd->m_previousProc = nullptr;
    wnd->Detach();
    // Losing its window also ends a modal loop. Detach has cleared m_hWnd, so the wake-up message
    // is posted to the thread instead.
    if (wnd->m_inModalLoop && !wnd->m_modalEnded) {
      wnd->m_modalEnded = true;
      ::PostMessageW(nullptr, WM_NULL, 0, 0);
    }
    wnd->PostNcDestroy();
    return r;
  }
  return wnd->WindowProc(msg, wParam, lParam);
}
