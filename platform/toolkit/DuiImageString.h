// CDuiImageString ("imgstr"): draws its title with glyphs cut from an image strip: "mask" lists
// the characters of the strip's frames in order ("0123456789" by default); "space" adds pixels
// between glyphs; characters not in the mask are skipped.
#pragma once

#include "platform/toolkit/ControlBaseFont.h"

class CDuiImageString : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiImageString, L"imgstr")
 public:
  CDuiImageString(HWND hWnd, CDuiObject* parent);
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;

 protected:
  CString m_strMask = L"0123456789";
  int m_nSpace = 0;
};
