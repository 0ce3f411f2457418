// CDuiText: a static text with one marked part in another colour, or a line of mark-up.
#include "platform/toolkit/DuiText.h"

#include <cwchar>

#include "platform/toolkit/DuiSystem.h"

// Draws a title in one of three ways: plain, with one marked part in another colour, or as mark-up
// with fonts and colours per run. FindMark keeps the position of the marked part in m_nMarkStart
// and has to run after each change to title, mark or search start; Draw relies on it. Both
// coloured ways measure their runs first, let LineStart align the whole line, and then draw run by
// run from left to right.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiText, CControlBaseFont)

CDuiText::CDuiText(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) { m_bRresponse = FALSE; }

HRESULT CDuiText::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"crbk")
    m_clrBk = ParseColorText(value);
  else if (name == L"crmark")
    m_clrMark = ParseColorText(value);
  else if (name == L"markup")
    m_bMarkup = DuiStringToBool(value);
  else if (name == L"mark") {
    m_strMark = DuiSystem::ParseDuiString(value);
    // A mark from the skin is searched from the beginning, whatever start SetMarkText had set.
    m_nMarkFrom = 0;
    FindMark();
  } else {
    HRESULT hr = CControlBaseFont::SetAttribute(name, value, loading);
    // The search must follow the base call, which handles the new title.
    if (name == L"title" || name == L"text") FindMark();
    return hr;
  }
  return S_OK;
}

void CDuiText::SetTitle(const CString& title) {
  CControlBaseFont::SetTitle(title);
  FindMark();
}

// A negative start counts as 0. The start is kept, so later titles are searched from the same
// place.
void CDuiText::SetMarkText(const CString& text, Gdiplus::ARGB color, int start) {
  m_strMark = text;
  m_clrMark = color;
  m_nMarkFrom = start < 0 ? 0 : start;
  FindMark();
  UpdateControl(TRUE);
}

// Stores -1 when the mark is empty or not found, which makes Draw fall back to the plain title.
// The search is case-sensitive and takes the first hit from the start position.
void CDuiText::FindMark() { m_nMarkStart = m_strMark.IsEmpty() ? -1 : m_strTitle.Find(m_strMark, m_nMarkFrom); }

// Without wrapping, a run stays on its line even though its rectangle is barely wider than its
// text.
void CDuiText::SetRunFormat(Gdiplus::StringFormat& format) const {
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  format.SetLineAlignment(m_uVAlignment == VAlign_Middle   ? Gdiplus::StringAlignmentCenter
                          : m_uVAlignment == VAlign_Bottom ? Gdiplus::StringAlignmentFar
                                                           : Gdiplus::StringAlignmentNear);
}

Gdiplus::REAL CDuiText::LineStart(Gdiplus::REAL width) const {
  Gdiplus::REAL x = (Gdiplus::REAL)m_rc.left;
  if (m_uAlignment == Align_Center)
    x += (m_rc.Width() - width) / 2;
  else if (m_uAlignment == Align_Right)
    x += m_rc.Width() - width;
  return x;
}

void CDuiText::Draw(HDC hDC, CRect) {
  DuiFillRect(hDC, m_rc, m_clrBk);
  if (m_bMarkup) {
    DrawMarkup(hDC);
    return;
  }
  // The runs below are laid out on a single line, so wrapped text is drawn plain and its mark is
  // not coloured.
  if (m_nMarkStart < 0 || m_bWrap) {
    DrawTitle(hDC, m_rc, m_clrText);
    return;
  }
  Gdiplus::Graphics g(hDC);
  // Three runs on one line: before the mark, the mark, after it.
  Gdiplus::Font* font = DuiGetCachedFont(m_strFont, m_nFontWidth, m_fontStyle);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  // With "5" marked, "Total 5 MB" becomes "Total ", "5" and " MB". The first or last run may be
  // empty.
  CString runs[3] = {m_strTitle.Left(m_nMarkStart), m_strMark, m_strTitle.Mid(m_nMarkStart + m_strMark.GetLength())};
  Gdiplus::REAL widths[3], total = 0;
  for (int i = 0; i < 3; ++i) {
    widths[i] = MeasureTextPathSize(g, *font, runs[i]).Width;
    total += widths[i];
  }
  Gdiplus::REAL x = LineStart(total);
  // The typographic format adds no padding around a string, so the runs join without gaps.
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
  SetRunFormat(format);
  for (int i = 0; i < 3; ++i) {
    if (runs[i].IsEmpty()) continue;
    Gdiplus::SolidBrush brush{Gdiplus::Color(i == 1 ? m_clrMark : m_clrText)};
    // The extra unit of width allows for rounding; the next run still starts at the measured
    // width.
    g.DrawString(runs[i], -1, font,
                 Gdiplus::RectF(x, (Gdiplus::REAL)m_rc.top, widths[i] + 1, (Gdiplus::REAL)m_rc.Height()), &format,
                 &brush);
    x += widths[i];
  }
}

// Splits the title into runs of one font and colour each, with a stack for either so that tags can
// nest. "a<c #FF0000>b</c>c" gives three runs, and just "b" has a colour. Whatever is not a known
// tag stays in the text.
std::vector<CDuiText::MarkupRun> CDuiText::ParseMarkup(const CString& title) {
  std::vector<MarkupRun> runs;
  std::vector<CString> fonts;
  std::vector<Gdiplus::ARGB> colors;
  CString text;
  // Has to run before a stack changes, so that the collected text gets the style it was written
  // under. Empty font and colour 0 stand for the control's own.
  auto flush = [&] {
    if (text.IsEmpty()) return;
    runs.push_back({text, fonts.empty() ? CString() : fonts.back(), colors.empty() ? 0 : colors.back()});
    text.Empty();
  };
  const wchar_t* p = title.GetString();
  while (*p) {
    // A "<" without a later ">" is ordinary text.
    const wchar_t* close = *p == L'<' ? wcschr(p, L'>') : nullptr;
    if (close) {
      CString tag(p + 1, static_cast<int>(close - p - 1));
      // A closing tag with nothing open fails this test and is shown as text.
      if (tag == L"/f" && !fonts.empty()) {
        flush();
        fonts.pop_back();
        p = close + 1;
        continue;
      }
      if (tag == L"/c" && !colors.empty()) {
        flush();
        colors.pop_back();
        p = close + 1;
        continue;
      }
      if (tag.GetLength() > 2 && tag[0] == L'f' && tag[1] == L' ') {
        flush();
        fonts.push_back(tag.Mid(2));
        p = close + 1;
        continue;
      }
      // Nine characters are "c #" and six digits; other lengths are shown as text.
      if (tag.GetLength() == 9 && tag[0] == L'c' && tag[1] == L' ' && tag[2] == L'#') {
        flush();
        colors.push_back(ParseHexColorText(tag.Mid(3)));
        p = close + 1;
        continue;
      }
    }
    text += *p++;
  }
  flush();
  return runs;
}

void CDuiText::DrawMarkup(HDC hDC) {
  std::vector<MarkupRun> runs = ParseMarkup(m_strTitle);
  if (runs.empty()) return;
  Gdiplus::Graphics g(hDC);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  std::vector<Gdiplus::Font*> fonts;
  std::vector<Gdiplus::REAL> widths;
  Gdiplus::REAL total = 0;
  // All runs are measured before any is drawn, because the start of the line depends on the total.
  // An unknown font name falls back to the control's font.
  for (const MarkupRun& run : runs) {
    DuiFontInfo info;
    Gdiplus::Font* font = !run.font.IsEmpty() && DuiSystem::GetFontInfo(run.font, info)
                              ? DuiGetCachedFont(info.strFont, info.nFontWidth, info.fontStyle)
                              : DuiGetCachedFont(m_strFont, m_nFontWidth, m_fontStyle);
    fonts.push_back(font);
    widths.push_back(MeasureTextPathSize(g, *font, run.text).Width);
    total += widths.back();
  }
  Gdiplus::REAL x = LineStart(total);
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
  SetRunFormat(format);
  for (size_t i = 0; i < runs.size(); ++i) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(runs[i].color ? runs[i].color : m_clrText)};
    g.DrawString(runs[i].text, -1, fonts[i],
                 Gdiplus::RectF(x, (Gdiplus::REAL)m_rc.top, widths[i] + 1, (Gdiplus::REAL)m_rc.Height()), &format,
                 &brush);
    x += widths[i];
  }
}
