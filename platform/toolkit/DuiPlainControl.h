// Controls this program's skin does not use ("nativewnd", "richedit", "activex", "webbrowser",
// "flash", "mediaplayer", "selectbox"): each lays out, draws its background ("crbk") and title,
// and reports press and click like a button. Nothing more.
#pragma once

#include "platform/toolkit/DuiButton.h"

class CDuiPlainControl : public CDuiButton {
 public:
  CDuiPlainControl(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) {}
  void Draw(HDC hDC, CRect rcUpdate) override;
};

#define DUI_PLAIN_CONTROL(cls, tag)                                        \
  class cls : public CDuiPlainControl {                                    \
    DUI_DECLARE_CONTROL_CLASS(cls, tag)                                    \
   public:                                                                 \
    cls(HWND hWnd, CDuiObject* parent) : CDuiPlainControl(hWnd, parent) {} \
  };

DUI_PLAIN_CONTROL(CDuiNativeWnd, L"nativewnd")
DUI_PLAIN_CONTROL(CDuiRichEdit, L"richedit")
DUI_PLAIN_CONTROL(CDuiActiveX, L"activex")
DUI_PLAIN_CONTROL(CDuiWebBrowserIE, L"webbrowser")
DUI_PLAIN_CONTROL(CDuiFlashCtrl, L"flash")
DUI_PLAIN_CONTROL(CDuiMediaPlayer, L"mediaplayer")
DUI_PLAIN_CONTROL(CDuiSelectBox, L"selectbox")
