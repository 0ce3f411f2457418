// CDuiProgress ("progress"): a bar filled to "value" of "max" in "crfill" over "crbk", or from a
// two-frame image strip (background, fill); "show-text" draws the percentage.
#pragma once

#include "platform/toolkit/ControlBaseFont.h"

class CDuiProgress : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiProgress, L"progress")
 public:
  CDuiProgress(HWND hWnd, CDuiObject* parent);
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  void SetProgress(int value);
  int GetProgress() const { return m_nProgress; }
  void SetMaxProgress(int max);

 protected:
  int m_nProgress = 0;
  int m_nMax = 100;
  BOOL m_bShowText = FALSE;
  Gdiplus::ARGB m_clrBk = 0xFFE0E0E0;
  Gdiplus::ARGB m_clrFill = 0xFF1E88E5;
};
