// DuiPopupList: the drop-down list window (see DuiPopupList.h).
#include "runtime/toolkit/controls/DuiPopupList.h"

#include <algorithm>
#include <memory>

#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/controls/WidgetSupport.h"

namespace {
// Runs a drop-down list in its own popup window. Open stores the items and callbacks, creates the
// window, ties it to the object and takes the mouse capture; from then on WndProc passes messages
// to HandleMessage, which moves the highlight, scrolls, chooses or closes. A choice and a
// dismissal both go through Close, which runs the closed callback, and a choice is reported after
// that. m_hWnd doubles as the open flag, and m_nHover and m_nTop are indexes into m_items, not
// rows on screen.
const wchar_t kClassName[] = L"VandrelDuiPopupList";

void RegisterPopupClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DROPSHADOW;
  wc.lpfnWndProc = &DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  registered = true;
}
}  // namespace

DuiPopupList::~DuiPopupList() {
  // Cleared first so that destroying an open list does not call back into an owner that may be
  // going away too.
  m_closed = nullptr;
  Close();
}

BOOL DuiPopupList::Open(HWND owner, const CRect& rcScreen, const std::vector<CString>& items, int current,
                        const Style& style, std::function<void(int)> chosen, std::function<void()> closed,
                        int maxItems) {
  Close();
  if (items.empty()) return FALSE;
  RegisterPopupClass();
  m_items = items;
  m_style = style;
  m_chosen = std::move(chosen);
  m_closed = std::move(closed);
  m_nRows = std::min((int)items.size(), std::max(1, maxItems));
  m_nHover = current;
  // Scrolls just far enough to show the current item in the last row: item 14 with 10 rows gives
  // top 5.
  m_nTop = (current >= m_nRows) ? current - m_nRows + 1 : 0;
  int height = m_nRows * m_style.nItemHeight + 2;
  int x = rcScreen.left;
  int y = rcScreen.bottom;
  // Above the box when the list would leave the screen at the bottom.
  HMONITOR monitor = MonitorFromPoint(CPoint(x, y), MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  if (GetMonitorInfoW(monitor, &mi) && y + height > mi.rcWork.bottom) y = rcScreen.top - height;
  m_hWnd =
      CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, L"", WS_POPUP, x, y,
                      std::max(40, (int)rcScreen.Width()), height, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!m_hWnd) return FALSE;
  // The object pointer goes in before the window procedure that needs it; until then messages go
  // to DefWindowProcW.
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
  SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, (LONG_PTR)&DuiPopupList::WndProc);
  ShowWindow(m_hWnd, SW_SHOW);
  SetForegroundWindow(m_hWnd);
  SetFocus(m_hWnd);
  // The mouse goes to the list wherever it is, so that a click outside closes it.
  SetCapture(m_hWnd);
  return TRUE;
}

void DuiPopupList::Close() {
  if (!m_hWnd || m_bClosing) return;
  m_bClosing = TRUE;
  HWND h = m_hWnd;
  // Cleared before the calls below, since releasing the capture and destroying the window send
  // messages that could enter Close again. Zeroing the user data then leaves the window's last
  // messages to DefWindowProcW.
  m_hWnd = nullptr;
  if (GetCapture() == h) ReleaseCapture();
  SetWindowLongPtrW(h, GWLP_USERDATA, 0);
  DestroyWindow(h);
  m_bClosing = FALSE;
  if (m_closed) {
    // A copy is run so that the callback may open the list again, which replaces m_closed.
    std::function<void()> closed = m_closed;
    closed();
  }
}

// Maps a client y to an item index, or -1 outside the rows. The first pixel belongs to the frame:
// with rows 24 high and top 5, y 50 gives row 2 and so item 7.
int DuiPopupList::ItemAt(int y) const {
  if (y < 1) return -1;
  int row = (y - 1) / m_style.nItemHeight;
  if (row >= m_nRows) return -1;
  int index = m_nTop + row;
  return index < (int)m_items.size() ? index : -1;
}

// The callback is copied because closing may run code that replaces it. The list is gone before
// the choice is reported; -1, as from Enter with nothing highlighted, only closes.
void DuiPopupList::Choose(int index) {
  std::function<void(int)> chosen = m_chosen;
  Close();
  if (chosen && index >= 0) chosen(index);
}

LRESULT CALLBACK DuiPopupList::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DuiPopupList* self = (DuiPopupList*)GetWindowLongPtrW(hWnd, GWLP_USERDATA);
  if (!self) return DefWindowProcW(hWnd, msg, wParam, lParam);
  return self->HandleMessage(msg, wParam, lParam);
}

LRESULT DuiPopupList::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hWnd = m_hWnd;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hDC = BeginPaint(hWnd, &ps);
      Paint(hDC);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE: {
      CPoint pt(lParam);
      CRect rc;
      GetClientRect(hWnd, &rc);
      int hover = rc.PtInRect(pt) ? ItemAt(pt.y) : -1;
      if (hover >= 0 && hover != m_nHover) {
        m_nHover = hover;
        InvalidateRect(hWnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      CPoint pt(lParam);
      CRect rc;
      GetClientRect(hWnd, &rc);
      // The capture brings presses from outside the window here too. A press inside does nothing
      // yet, as the release makes the choice.
      if (!rc.PtInRect(pt)) Close();
      return 0;
    }
    case WM_LBUTTONUP: {
      CPoint pt(lParam);
      CRect rc;
      GetClientRect(hWnd, &rc);
      if (rc.PtInRect(pt)) {
        int index = ItemAt(pt.y);
        if (index >= 0) Choose(index);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // Moves one row per message whatever the size of the delta, and stops at the last full page:
      // 20 items in 10 rows go no further than top 10.
      int top = std::max(0, std::min(m_nTop + (delta < 0 ? 1 : -1), (int)m_items.size() - m_nRows));
      if (top != m_nTop) {
        m_nTop = top;
        InvalidateRect(hWnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        Close();
      } else if (wParam == VK_RETURN) {
        Choose(m_nHover);
      } else if (wParam == VK_DOWN || wParam == VK_UP) {
        int next = std::max(0, std::min(m_nHover + (wParam == VK_DOWN ? 1 : -1), (int)m_items.size() - 1));
        m_nHover = next;
        if (next < m_nTop) m_nTop = next;
        if (next >= m_nTop + m_nRows) m_nTop = next - m_nRows + 1;
        InvalidateRect(hWnd, nullptr, FALSE);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window taking the capture. Without the capture the list would no longer see
      // clicks outside it.
      if ((HWND)lParam != hWnd) Close();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) Close();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hWnd, msg, wParam, lParam);
}

void DuiPopupList::Paint(HDC hDC) {
  CRect rc;
  GetClientRect(m_hWnd, &rc);
  HDC mem = CreateCompatibleDC(hDC);
  HBITMAP bmp = CreateCompatibleBitmap(hDC, rc.Width(), rc.Height());
  HGDIOBJ old = SelectObject(mem, bmp);
  {
    // The block ends the GDI+ objects before BitBlt, so that their drawing has reached the bitmap
    // by then.
    Gdiplus::Graphics g(mem);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush back(m_style.clrBack);
    g.FillRectangle(&back, 0, 0, rc.Width(), rc.Height());
    std::unique_ptr<Gdiplus::Font> font(DuiWidget::MakeFont(m_style.strFont, m_style.nFontSize, 0));
    Gdiplus::StringFormat format;
    DuiMakeStringFormat(format, Align_Left, VAlign_Middle, FALSE);
    Gdiplus::SolidBrush text(m_style.clrText);
    for (int r = 0; r < m_nRows; r++) {
      int index = m_nTop + r;
      if (index >= (int)m_items.size()) break;
      Gdiplus::RectF cell(1.0f, (Gdiplus::REAL)(1 + r * m_style.nItemHeight), (Gdiplus::REAL)(rc.Width() - 2),
                          (Gdiplus::REAL)m_style.nItemHeight);
      if (index == m_nHover) {
        Gdiplus::SolidBrush hover(m_style.clrHover);
        g.FillRectangle(&hover, cell);
      }
      Gdiplus::RectF textRect(cell.X + 6, cell.Y, cell.Width - 12, cell.Height);
      g.DrawString(m_items[index], -1, font.get(), textRect, &format, &text);
    }
    Gdiplus::Pen frame(m_style.clrFrame);
    g.DrawRectangle(&frame, 0, 0, rc.Width() - 1, rc.Height() - 1);
  }
  BitBlt(hDC, 0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}
