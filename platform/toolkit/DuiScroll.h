// CDuiScroll: a scroll bar (base of "scrollv" and "scrollh"): range, position, a step of
// "rowrange", a thumb dragged with the mouse; a change reports 5 with wParam the position.
#pragma once

#include "platform/toolkit/ControlBaseFont.h"

class CDuiScroll : public CControlBaseFont {
 public:
  CDuiScroll(HWND hWnd, CDuiObject* parent, BOOL vertical);
  BOOL IsClassTag(const wchar_t* tag) const override;
  const wchar_t* GetClassTag() const override { return L"scroll"; }
  // Adds "maxrange", "currentpos", "rowrange", "pagerange", "crbk", "crthumb", "crthumb-hover".
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL OnMouseLeave() override;
  BOOL OnScroll(BOOL bVertical, UINT nFlags, CPoint point) override;

  void SetMaxRange(int range);
  int GetMaxRange() const { return m_nMaxRange; }
  // Keeps the position within 0 and the range; TRUE when it changed.
  BOOL SetCurrentPos(int pos);
  int GetCurrentPos() const { return m_nCurrentPos; }
  void SetRowRange(int step) { m_nRowRange = step; }
  int GetRowRange() const { return m_nRowRange; }
  void SetPageRange(int page) { m_nPageRange = page; }
  // Moves by rows steps (negative: up); TRUE when the position changed.
  BOOL ScrollRows(int rows);
  BOOL IsVertical() const { return m_bVertical; }
  CRect GetThumbRect() const;

 protected:
  BOOL m_bVertical = TRUE;
  int m_nMaxRange = 100;
  int m_nCurrentPos = 0;
  int m_nRowRange = 10;
  int m_nPageRange = 0;  // visible extent; 0: the bar's own length
  BOOL m_bDragging = FALSE;
  BOOL m_bThumbHover = FALSE;
  int m_nDragOffset = 0;
  Gdiplus::ARGB m_clrBk = 0x20000000;
  Gdiplus::ARGB m_clrThumb = 0x80808080;
  Gdiplus::ARGB m_clrThumbHover = 0xC0606060;
};

class CDuiScrollVertical : public CDuiScroll {
  DUI_DECLARE_CONTROL_CLASS(CDuiScrollVertical, L"scrollv")
 public:
  CDuiScrollVertical(HWND hWnd, CDuiObject* parent) : CDuiScroll(hWnd, parent, TRUE) {}
};

class CDuiScrollHorizontal : public CDuiScroll {
  DUI_DECLARE_CONTROL_CLASS(CDuiScrollHorizontal, L"scrollh")
 public:
  CDuiScrollHorizontal(HWND hWnd, CDuiObject* parent) : CDuiScroll(hWnd, parent, FALSE) {}
};
