// CWnd: the framework's window object. A CWnd is attached to its HWND for the window's life;
// messages reach the virtual WindowProc. Colour messages of child controls are reflected to the
// child's CtlColor, so an edit window can paint its own background.
#pragma once

#include "platform/framework/Rect.h"
#include "platform/framework/String.h"

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The CWnd attached to a window, or null.
  static CWnd* FromHandlePermanent(HWND hWnd);
  // Creates a window of a registered class and attaches it to this object.
  BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                HWND parent, UINT id, void* param = nullptr);
  // Attaches an existing window by subclassing it.
  BOOL SubclassWindow(HWND hWnd);
  HWND UnsubclassWindow();
  virtual BOOL DestroyWindow();

  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  void MoveWindow(const RECT& rc, BOOL repaint = TRUE);
  void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }
  void GetWindowText(CString& text) const;
  CString GetWindowText() const;
  void GetClientRect(LPRECT rc) const { ::GetClientRect(m_hWnd, rc); }
  void GetWindowRect(LPRECT rc) const { ::GetWindowRect(m_hWnd, rc); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(LPCRECT rc, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rc, erase); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) { return ::SendMessageW(m_hWnd, msg, w, l); }
  BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) { return ::PostMessageW(m_hWnd, msg, w, l); }
  void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, (WPARAM)font, redraw); }
  LONG_PTR GetStyle() const { return ::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
  void ModifyStyle(DWORD remove, DWORD add);
  UINT GetDlgCtrlID() const { return (UINT)::GetDlgCtrlID(m_hWnd); }

  // The modal message loop: pumps messages until EndModalLoop. flags are accepted for
  // compatibility and ignored. Returns the code given to EndModalLoop.
  virtual int RunModalLoop(DWORD flags = 0);
  virtual void EndModalLoop(int result);
  BOOL ContinueModal() const { return m_inModalLoop && !m_modalEnded; }
  bool IsInModalLoop() const { return m_inModalLoop; }

  // Called for every message taken from the queue inside RunModalLoop before it is
  // dispatched; TRUE means it was handled.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // The reflected colour message of this window (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC, ...):
  // a brush paints the background; null keeps the parent's or the default answer.
  virtual HBRUSH CtlColor(HDC hdc, UINT ctlColor);

 protected:
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Called after WM_NCDESTROY, when the window no longer exists.
  virtual void PostNcDestroy() {}
  void Attach(HWND hWnd);
  HWND Detach();

  static LRESULT CALLBACK StaticWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  friend class CDialog;

 private:
  WNDPROC m_previousProc = nullptr;
  bool m_inModalLoop = false;
  bool m_modalEnded = false;
  int m_modalResult = 0;
};

// The window class that CWnd-created top-level windows use ("VandrelWnd").
const wchar_t* AfxFrameWindowClass();
