// CDuiText: a static text with one marked part in another colour.
#include "platform/toolkit/DuiText.h"

#include "platform/toolkit/DuiSystem.h"

DUI_IMPLEMENT_CONTROL_CLASS(CDuiText, CControlBaseFont)

CDuiText::CDuiText(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) { m_bRresponse = FALSE; }

HRESULT CDuiText::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"crbk")
    m_clrBk = ParseColorText(value);
  else if (name == L"crmark")
    m_clrMark = ParseColorText(value);
  else if (name == L"mark") {
    m_strMark = DuiSystem::ParseDuiString(value);
    m_nMarkFrom = 0;
    FindMark();
  } else {
    HRESULT hr = CControlBaseFont::SetAttribute(name, value, loading);
    if (name == L"title" || name == L"text") FindMark();
    return hr;
  }
  return S_OK;
}

void CDuiText::SetTitle(const CString& title) {
  CControlBaseFont::SetTitle(title);
  FindMark();
}

void CDuiText::SetMarkText(const CString& text, Gdiplus::ARGB color, int start) {
  m_strMark = text;
  m_clrMark = color;
  m_nMarkFrom = start < 0 ? 0 : start;
  FindMark();
  UpdateControl(TRUE);
}

void CDuiText::FindMark() { m_nMarkStart = m_strMark.IsEmpty() ? -1 : m_strTitle.Find(m_strMark, m_nMarkFrom); }

void CDuiText::Draw(HDC hDC, CRect) {
  DuiFillRect(hDC, m_rc, m_clrBk);
  if (m_nMarkStart < 0 || m_bWrap) {
    DrawTitle(hDC, m_rc, m_clrText);
    return;
  }
  Gdiplus::Graphics g(hDC);
  // Three runs on one line: before the mark, the mark, after it.
  Gdiplus::Font* font = DuiGetCachedFont(m_strFont, m_nFontWidth, m_fontStyle);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  CString runs[3] = {m_strTitle.Left(m_nMarkStart), m_strMark, m_strTitle.Mid(m_nMarkStart + m_strMark.GetLength())};
  Gdiplus::REAL widths[3], total = 0;
  for (int i = 0; i < 3; ++i) {
    widths[i] = MeasureTextPathSize(g, *font, runs[i]).Width;
    total += widths[i];
  }
  Gdiplus::REAL x = (Gdiplus::REAL)m_rc.left;
  if (m_uAlignment == Align_Center)
    x += (m_rc.Width() - total) / 2;
  else if (m_uAlignment == Align_Right)
    x += m_rc.Width() - total;
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  format.SetLineAlignment(m_uVAlignment == VAlign_Middle   ? Gdiplus::StringAlignmentCenter
                          : m_uVAlignment == VAlign_Bottom ? Gdiplus::StringAlignmentFar
                                                           : Gdiplus::StringAlignmentNear);
  for (int i = 0; i < 3; ++i) {
    if (runs[i].IsEmpty()) continue;
    Gdiplus::SolidBrush brush{Gdiplus::Color(i == 1 ? m_clrMark : m_clrText)};
    g.DrawString(runs[i], -1, font,
                 Gdiplus::RectF(x, (Gdiplus::REAL)m_rc.top, widths[i] + 1, (Gdiplus::REAL)m_rc.Height()), &format,
                 &brush);
    x += widths[i];
  }
}
