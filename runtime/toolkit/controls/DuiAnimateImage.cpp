// CDuiAnimateImage: frames of a strip in turn, driven by the dialog's animation clock.
#include "platform/toolkit/DuiAnimateImage.h"

// Advances m_nFrame through the image strip on the animation clock's ticks, while Draw just paints
// the frame that is current.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiAnimateImage, CControlBaseFont)

CDuiAnimateImage::CDuiAnimateImage(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_bRresponse = FALSE;
}

CDuiAnimateImage::~CDuiAnimateImage() = default;

// An interval below 10 is raised to 10, and text that no branch here knows goes on to the base
// class.
HRESULT CDuiAnimateImage::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"interval")
    m_nInterval = std::max(10, DuiStringToInt(value));
  else if (name == L"run")
    m_bRun = DuiStringToBool(value);
  else
    return CControlBaseFont::SetAttribute(name, value, loading);
  return S_OK;
}

void CDuiAnimateImage::SetRun(BOOL run) {
  m_bRun = run;
  m_dwLastTick = 0;
}

void CDuiAnimateImage::OnAnimationTick(DWORD nowMs) {
  if (!m_bRun || !m_pImage || m_nImagePicCount < 2 || !IsControlVisible()) return;
  // Zero in m_dwLastTick, as SetRun leaves it, lets the next tick advance at once. With interval
  // 100 and a last tick of 1000, a tick at 1099 returns and one at 1100 advances. The unsigned
  // subtraction stays right when the tick count wraps.
  if (m_dwLastTick && nowMs - m_dwLastTick < (DWORD)m_nInterval) return;
  m_dwLastTick = nowMs;
  m_nFrame = (m_nFrame + 1) % m_nImagePicCount;
  UpdateControl(TRUE);
}

void CDuiAnimateImage::Draw(HDC hDC, CRect) {
  if (!m_pImage) return;
  Gdiplus::Graphics g(hDC);
  DrawImage(g, m_rc, m_nFrame);
}
