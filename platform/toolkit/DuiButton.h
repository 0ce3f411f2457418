// CDuiButton ("button"): a titled push button drawn from an image strip of up to four frames
// (normal, hover, pressed, disabled) or from colours. Press reports 1, a release inside 2.
#pragma once

#include "platform/toolkit/ControlBaseFont.h"

enum DuiButtonState { enBSNormal = 0, enBSHover, enBSDown, enBSDisable };

class CDuiButton : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiButton, L"button")
 public:
  CDuiButton(HWND hWnd, CDuiObject* parent);
  // Adds "crbk", "crhover", "crpush", "crframe", "crdisable", "img-corner".
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDblClk(UINT nFlags, CPoint point) override;
  BOOL OnMouseLeave() override;
  void SetDisable(BOOL disable) override;
  BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  DuiButtonState GetButtonState() const { return m_enButtonState; }

 protected:
  void SetButtonState(DuiButtonState state);
  // The image frame of a state when the strip has fewer than four frames.
  int FrameOfState(DuiButtonState state) const;
  DuiButtonState m_enButtonState = enBSNormal;
  Gdiplus::ARGB m_clrBk = 0;
  Gdiplus::ARGB m_clrHover = 0;
  Gdiplus::ARGB m_clrPush = 0;
  Gdiplus::ARGB m_clrFrame = 0;
  Gdiplus::ARGB m_clrDisable = 0xFF999999;
};
