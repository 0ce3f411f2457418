// CDuiSlider ("slider"): a horizontal track with a thumb; dragging or clicking sets "value"
// within 0 and "max" and reports 6 (MSG_CONTROL_SELECT) with wParam the value.
#pragma once

#include "platform/toolkit/DuiProgress.h"

class CDuiSlider : public CDuiProgress {
  DUI_DECLARE_CONTROL_CLASS(CDuiSlider, L"slider")
 public:
  CDuiSlider(HWND hWnd, CDuiObject* parent);
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;

 protected:
  int ValueAt(CPoint point) const;
  BOOL m_bDragging = FALSE;
  int m_nThumbWidth = 10;
};
