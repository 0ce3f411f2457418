// CDuiScroll: a scroll bar with a dragged thumb; position within 0 and the range.
#include "platform/toolkit/DuiScroll.h"

// Keeps a scroll position between 0 and a maximum and shows it as a thumb along a vertical or
// horizontal bar. Thumb drags, presses beside the thumb and OnScroll go through SetCurrentPos,
// which clamps the position and tells whether it moved; the parent gets MSG_SCROLL_CHANGE only if
// it did. GetThumbRect turns the position into pixels for drawing and hit tests, and OnMouseMove
// does the reverse while dragging.
CDuiScroll::CDuiScroll(HWND hWnd, CDuiObject* parent, BOOL vertical)
    : CControlBaseFont(hWnd, parent), m_bVertical(vertical) {}

BOOL CDuiScroll::IsClassTag(const wchar_t* tag) const {
  return (tag && wcscmp(tag, L"scroll") == 0) || CControlBaseFont::IsClassTag(tag);
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiScrollVertical, CDuiScroll)
DUI_IMPLEMENT_CONTROL_CLASS(CDuiScrollHorizontal, CDuiScroll)

HRESULT CDuiScroll::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"maxrange")
    SetMaxRange(DuiStringToInt(value));
  else if (name == L"currentpos")
    SetCurrentPos(DuiStringToInt(value));
  else if (name == L"rowrange")
    m_nRowRange = DuiStringToInt(value);
  else if (name == L"pagerange")
    m_nPageRange = DuiStringToInt(value);
  else if (name == L"crbk")
    m_clrBk = ParseColorText(value);
  else if (name == L"crthumb")
    m_clrThumb = ParseColorText(value);
  else if (name == L"crthumb-hover")
    m_clrThumbHover = ParseColorText(value);
  else
    return CControlBaseFont::SetAttribute(name, value, loading);
  return S_OK;
}

// A smaller range pulls the position back with it, and the parent is not told of that.
void CDuiScroll::SetMaxRange(int range) {
  m_nMaxRange = std::max(0, range);
  if (m_nCurrentPos > m_nMaxRange) m_nCurrentPos = m_nMaxRange;
  UpdateControl(TRUE);
}

// Returns TRUE only when the clamped position differs from the old one. It sends no report itself,
// so code that sets the position does not get its own change back as a message.
BOOL CDuiScroll::SetCurrentPos(int pos) {
  pos = std::max(0, std::min(pos, m_nMaxRange));
  if (pos == m_nCurrentPos) return FALSE;
  m_nCurrentPos = pos;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiScroll::ScrollRows(int rows) { return SetCurrentPos(m_nCurrentPos + rows * std::max(1, m_nRowRange)); }

// The thumb takes the page's share of range plus page, but at least 16 pixels unless the bar is
// shorter. With no page set the bar length serves as the page: length 200 and range 600 give 200 *
// 200 / 800 = 50, and position 300 starts it at 150 * 300 / 600 = 75.
CRect CDuiScroll::GetThumbRect() const {
  int length = m_bVertical ? m_rc.Height() : m_rc.Width();
  int page = m_nPageRange > 0 ? m_nPageRange : length;
  int thumb = m_nMaxRange + page > 0 ? length * page / (m_nMaxRange + page) : length;
  thumb = std::max(std::min(16, length), std::min(thumb, length));
  int start = m_nMaxRange > 0 ? (length - thumb) * m_nCurrentPos / m_nMaxRange : 0;
  if (m_bVertical) return CRect(m_rc.left, m_rc.top + start, m_rc.right, m_rc.top + start + thumb);
  return CRect(m_rc.left + start, m_rc.top, m_rc.left + start + thumb, m_rc.bottom);
}

void CDuiScroll::Draw(HDC hDC, CRect) {
  Gdiplus::Graphics g(hDC);
  if (m_clrBk >> 24) {
    Gdiplus::SolidBrush bk{Gdiplus::Color(m_clrBk)};
    g.FillRectangle(&bk, m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height());
  }
  CRect thumb = GetThumbRect();
  if (m_pImage) {
    DrawImage(g, thumb, m_bThumbHover || m_bDragging ? 1 : 0);
    return;
  }
  Gdiplus::SolidBrush brush{Gdiplus::Color(m_bThumbHover || m_bDragging ? m_clrThumbHover : m_clrThumb)};
  g.FillRectangle(&brush, thumb.left + 1, thumb.top + 1, std::max(1, (int)thumb.Width() - 2),
                  std::max(1, (int)thumb.Height() - 2));
}

BOOL CDuiScroll::OnMouseMove(UINT, CPoint point) {
  if (m_bDragging) {
    int length = m_bVertical ? m_rc.Height() : m_rc.Width();
    CRect thumb = GetThumbRect();
    int thumbLength = m_bVertical ? thumb.Height() : thumb.Width();
    // The thumb's wanted start, which is the inverse of GetThumbRect: 75 pixels of 150 free ones
    // in a range of 600 give position 300. Dragging past an end is clamped by SetCurrentPos.
    int offset = (m_bVertical ? point.y - m_rc.top : point.x - m_rc.left) - m_nDragOffset;
    // At least 1, since a thumb that fills the bar leaves no travel to divide by.
    int travel = std::max(1, length - thumbLength);
    if (SetCurrentPos((int)((long long)offset * m_nMaxRange / travel)))
      NotifyParent(MSG_SCROLL_CHANGE, (WPARAM)m_nCurrentPos, 0);
    return TRUE;
  }
  BOOL hover = GetThumbRect().PtInRect(point);
  if (hover == m_bThumbHover) return FALSE;
  m_bThumbHover = hover;
  return TRUE;
}

BOOL CDuiScroll::OnLButtonDown(UINT, CPoint point) {
  CRect thumb = GetThumbRect();
  if (thumb.PtInRect(point)) {
    m_bDragging = TRUE;
    // Remembers where the thumb was gripped, so that it does not jump to the pointer on the first
    // move.
    m_nDragOffset = m_bVertical ? point.y - thumb.top : point.x - thumb.left;
    return TRUE;
  }
  if (!m_rc.PtInRect(point)) return FALSE;
  // A press beside the thumb moves a page (or ten steps) toward the press.
  int page = m_nPageRange > 0 ? m_nPageRange : 10 * std::max(1, m_nRowRange);
  bool before = m_bVertical ? point.y < thumb.top : point.x < thumb.left;
  if (SetCurrentPos(m_nCurrentPos + (before ? -page : page))) NotifyParent(MSG_SCROLL_CHANGE, (WPARAM)m_nCurrentPos, 0);
  return TRUE;
}

BOOL CDuiScroll::OnLButtonUp(UINT, CPoint) {
  if (!m_bDragging) return FALSE;
  m_bDragging = FALSE;
  return TRUE;
}

BOOL CDuiScroll::OnMouseLeave() {
  CControlBase::OnMouseLeave();
  if (!m_bThumbHover) return FALSE;
  m_bThumbHover = FALSE;
  return TRUE;
}

// A flag of 1 moves one row step forward and other values move one back. At either end nothing
// moves, so nothing is reported and the result is FALSE.
BOOL CDuiScroll::OnScroll(BOOL, UINT nFlags, CPoint) {
  if (!ScrollRows(nFlags == 1 ? 1 : -1)) return FALSE;
  NotifyParent(MSG_SCROLL_CHANGE, (WPARAM)m_nCurrentPos, 0);
  return TRUE;
}
