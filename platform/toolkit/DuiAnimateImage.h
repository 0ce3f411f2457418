// CDuiAnimateImage ("animateimg"): shows the frames of its image strip in turn every
// "interval" ms (default 100) while "run" is on (default on).
#pragma once

#include "platform/toolkit/ControlBaseFont.h"

class CDuiAnimateImage : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiAnimateImage, L"animateimg")
 public:
  CDuiAnimateImage(HWND hWnd, CDuiObject* parent);
  ~CDuiAnimateImage() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  void SetRun(BOOL run);
  BOOL IsRunning() const { return m_bRun; }
  int GetFrame() const { return m_nFrame; }
  // Called by the dialog's animation clock.
  void OnAnimationTick(DWORD nowMs);

 protected:
  BOOL m_bRun = TRUE;
  int m_nInterval = 100;
  int m_nFrame = 0;
  DWORD m_dwLastTick = 0;
};
