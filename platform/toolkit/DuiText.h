// CDuiText ("text"): a static text with alignment, wrapping, an optional background colour and
// one marked part drawn in another colour (SetMarkText). With "markup" set, the title is text
// mark-up on one line: "<f NAME>...</f>" in the resource file's font NAME, "<c #RRGGBB>...</c>"
// in that colour, nested as written; any other text, other "<" included, stands as it is.
#pragma once

#include <vector>

#include "platform/toolkit/ControlBaseFont.h"

class CDuiText : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiText, L"text")
 public:
  CDuiText(HWND hWnd, CDuiObject* parent);
  // Adds "crbk", "crmark", "mark", "markup" ("1": the title is mark-up).
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  void SetTitle(const CString& title) override;
  // Draws the first occurrence of text in the title, searched from character start, in color;
  // a later call replaces the mark, an empty text removes it.
  void SetMarkText(const CString& text, Gdiplus::ARGB color, int start = 0);
  // Where the mark lies in the title (-1 when there is none) and its length.
  int GetMarkStart() const { return m_nMarkStart; }
  int GetMarkLength() const { return m_strMark.GetLength(); }

  // One piece of mark-up text with the font entry and colour it is drawn in (empty font: the
  // control's own; colour 0: the control's text colour).
  struct MarkupRun {
    CString text;
    CString font;
    Gdiplus::ARGB color = 0;
  };
  static std::vector<MarkupRun> ParseMarkup(const CString& title);

 protected:
  void FindMark();
  void DrawMarkup(HDC hDC);
  // Runs of one line drawn side by side: their string format, and where a line this wide starts.
  void SetRunFormat(Gdiplus::StringFormat& format) const;
  Gdiplus::REAL LineStart(Gdiplus::REAL width) const;
  BOOL m_bMarkup = FALSE;
  Gdiplus::ARGB m_clrBk = 0;
  Gdiplus::ARGB m_clrMark = 0xFFFF0000;
  CString m_strMark;
  int m_nMarkFrom = 0;
  int m_nMarkStart = -1;
};
