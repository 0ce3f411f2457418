// CDuiText ("text"): a static text with alignment, wrapping, an optional background colour and
// one marked part drawn in another colour (SetMarkText).
#pragma once

#include "platform/toolkit/ControlBaseFont.h"

class CDuiText : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiText, L"text")
 public:
  CDuiText(HWND hWnd, CDuiObject* parent);
  // Adds "crbk", "crmark", "mark".
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  void SetTitle(const CString& title) override;
  // Draws the first occurrence of text in the title, searched from character start, in color;
  // a later call replaces the mark, an empty text removes it.
  void SetMarkText(const CString& text, Gdiplus::ARGB color, int start = 0);
  // Where the mark lies in the title (-1 when there is none) and its length.
  int GetMarkStart() const { return m_nMarkStart; }
  int GetMarkLength() const { return m_strMark.GetLength(); }

 protected:
  void FindMark();
  Gdiplus::ARGB m_clrBk = 0;
  Gdiplus::ARGB m_clrMark = 0xFFFF0000;
  CString m_strMark;
  int m_nMarkFrom = 0;
  int m_nMarkStart = -1;
};
