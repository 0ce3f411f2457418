// CDuiSlider: a track with a dragged thumb.
#include "platform/toolkit/DuiSlider.h"

// Converts between thumb position and a value from 0 to m_nMax. The mouse handlers get a value
// from ValueAt, store it in m_nProgress and then notify the parent when it differs; Draw places
// the thumb from that same field. A press inside the control starts the drag that later moves
// depend on, and the release ends it without a further report.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiSlider, CDuiProgress)

CDuiSlider::CDuiSlider(HWND hWnd, CDuiObject* parent) : CDuiProgress(hWnd, parent) { m_bRresponse = TRUE; }

// The point marks the thumb's centre: with width 110, thumb 10 and m_nMax 100 the travel is 100,
// so a point 55 from the left gives 50. Clamping keeps a drag past either end in range.
int CDuiSlider::ValueAt(CPoint point) const {
  int travel = std::max(1, (int)m_rc.Width() - m_nThumbWidth);
  int x = point.x - m_rc.left - m_nThumbWidth / 2;
  return std::max(0, std::min(m_nMax, (int)((long long)x * m_nMax / travel)));
}

void CDuiSlider::Draw(HDC hDC, CRect) {
  Gdiplus::Graphics g(hDC);
  int mid = (m_rc.top + m_rc.bottom) / 2;
  int travel = std::max(1, (int)m_rc.Width() - m_nThumbWidth);
  int x = m_rc.left + (int)((long long)travel * m_nProgress / m_nMax);
  Gdiplus::SolidBrush bk{Gdiplus::Color(m_clrBk)};
  g.FillRectangle(&bk, m_rc.left, mid - 2, m_rc.Width(), 4);
  Gdiplus::SolidBrush fg{Gdiplus::Color(m_clrFill)};
  g.FillRectangle(&fg, m_rc.left, mid - 2, x - m_rc.left + m_nThumbWidth / 2, 4);
  if (m_pImage)
    DrawImage(g, CRect(x, m_rc.top, x + m_nThumbWidth, m_rc.bottom), m_bMouseDown ? 1 : 0);
  else
    g.FillRectangle(&fg, x, m_rc.top, m_nThumbWidth, m_rc.Height());
}

BOOL CDuiSlider::OnLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !m_rc.PtInRect(point)) return FALSE;
  m_bMouseDown = TRUE;
  m_bDragging = TRUE;
  int v = ValueAt(point);
  if (v != m_nProgress) {
    m_nProgress = v;
    NotifyParent(MSG_CONTROL_SELECT, (WPARAM)v, 0);
  }
  return TRUE;
}

BOOL CDuiSlider::OnMouseMove(UINT, CPoint point) {
  if (!m_bDragging) return FALSE;
  int v = ValueAt(point);
  if (v == m_nProgress) return FALSE;
  m_nProgress = v;
  NotifyParent(MSG_CONTROL_SELECT, (WPARAM)v, 0);
  return TRUE;
}

BOOL CDuiSlider::OnLButtonUp(UINT, CPoint) {
  m_bMouseDown = FALSE;
  m_bDragging = FALSE;
  return TRUE;
}
