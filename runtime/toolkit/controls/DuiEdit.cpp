// CDuiEdit: the toolkit's text box. Drawn by the control while idle; a native edit window does
// the editing while the box has the focus.
#include "platform/toolkit/DuiEdit.h"

#include <algorithm>
#include <memory>

#include "platform/toolkit/DlgBase.h"
#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/controls/WidgetSupport.h"

// Keeps its text in m_strTitle and draws it itself until the user edits, when a native edit window
// is laid over the text area. Gaining focus or a click shows that window, and losing focus copies
// its text back and hides it. While the window exists its text is the current one, so readers go
// through GetEditText, which copies first. Making the box read-only or disabled destroys the
// window, after saving the text.
CDuiEdit::CDuiEdit(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_bTabStop = TRUE;
  m_uVAlignment = VAlign_Middle;
  m_clrText = 0xFF333333;
}

CDuiEdit::~CDuiEdit() {
  DestroyNativeEdit();
  // The font is freed after the window that draws with it has been destroyed.
  if (m_hEditFont) DeleteObject(m_hEditFont);
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiEdit, CControlBaseFont)

HRESULT CDuiEdit::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"password") {
    m_bPassword = DuiStringToBool(value);
  } else if (name == L"multiline") {
    m_bMultiLine = DuiStringToBool(value);
    if (m_bMultiLine) m_uVAlignment = VAlign_Top;
  } else if (name == L"number") {
    m_bNumber = DuiStringToBool(value);
  } else if (name == L"readonly") {
    m_bReadOnly = DuiStringToBool(value);
    if (m_bReadOnly) DestroyNativeEdit();
  } else if (name == L"maxchar") {
    m_nMaxChar = DuiStringToInt(value);
    // A window that is already open takes a positive limit at once; otherwise ShowNativeWindow
    // applies it when it creates the window.
    if (m_pEdit && m_nMaxChar > 0) m_pEdit->SetLimitText((UINT)m_nMaxChar);
  } else if (name == L"crback") {
    // Empty text is refused, so the earlier background colour stays.
    if (value.IsEmpty()) return E_FAIL;
    m_clrBack = ParseColorText(value);
  } else if (name == L"crframe") {
    m_clrFrame = ParseColorText(value);
  } else if (name == L"crfocus") {
    m_clrFocus = ParseColorText(value);
  } else if (name == L"prompt") {
    m_strPrompt = DuiSystem::ParseDuiString(value);
  } else {
    return CControlBaseFont::SetAttribute(name, value, loading);
  }
  if (!loading) UpdateControl(TRUE);
  return S_OK;
}

CRect CDuiEdit::GetTextRect() const {
  CRect rc = m_rc;
  rc.DeflateRect(5, 3);
  // A box too small for the margins, such as one 10 wide, would deflate to nothing, so the whole
  // rectangle is used.
  if (rc.IsRectEmpty()) return m_rc;
  return rc;
}

CRect CDuiEdit::GetEditWindowRect() const {
  CRect rc = GetTextRect();
  if (!m_bMultiLine) {
    // One line of the font, centred in the box.
    int h = std::min((int)rc.Height(), m_nFontWidth + 8);
    // For a box 30 high and a font size of 12, the text area is 24 high and the line is 20, so the
    // window moves down by 2. The top must be moved before the bottom is derived from it.
    rc.top += (rc.Height() - h) / 2;
    rc.bottom = rc.top + h;
  }
  // Inside a scrolled panel the control's rectangle is where it draws; the window follows it.
  return rc;
}

// Read when the native window is created; a password, number or multiline attribute set later
// takes effect with the next window, not the open one.
DWORD CDuiEdit::GetEditWindowStyle() const {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
  if (m_bMultiLine) style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;
  if (m_bPassword) style |= ES_PASSWORD;
  if (m_bNumber) style |= ES_NUMBER;
  return style;
}

// Made on first use and kept for the control's lifetime, so that windows created later share it.
// The negative height asks for the character height without internal leading. The style bits 1, 2,
// 4 and 8 are bold, italic, underline and strikeout.
HFONT CDuiEdit::GetEditFont() {
  if (!m_hEditFont) {
    CString face = DuiSystem::ResolveFontFace(m_strFont);
    m_hEditFont = CreateFontW(-m_nFontWidth, 0, 0, 0, (m_fontStyle & 1) ? FW_BOLD : FW_NORMAL, (m_fontStyle & 2) != 0,
                              (m_fontStyle & 4) != 0, (m_fontStyle & 8) != 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, face);
  }
  return m_hEditFont;
}

void CDuiEdit::CopyWindowText() {
  if (m_pEdit && m_pEdit->m_hWnd) m_strTitle = m_pEdit->GetWindowText();
}

void CDuiEdit::DestroyNativeEdit() {
  if (!m_pEdit) return;
  // The text must be fetched while the window still exists, or what the user typed would be lost.
  CopyWindowText();
  if (m_pEdit->m_hWnd) m_pEdit->DestroyWindow();
  delete m_pEdit;
  m_pEdit = nullptr;
}

CString CDuiEdit::GetEditText() {
  CopyWindowText();
  return m_strTitle;
}

void CDuiEdit::StoreTitle(const CString& title) {
  m_strTitle = title;
  if (m_pEdit && m_pEdit->m_hWnd) {
    m_pEdit->SetWindowText(title);
    int end = title.GetLength();
    // The caret goes to the end of the new text, so that its tail is in view.
    m_pEdit->SetSel(end, end);
    m_pEdit->ScrollCaret();
  }
}

// Hiding keeps the window for the next show, which is cheaper than creating it again and preserves
// its state. Showing a box that is read-only, disabled, not visible or without a host does
// nothing.
void CDuiEdit::ShowNativeWindow(BOOL show) {
  if (!show) {
    if (m_pEdit && m_pEdit->m_hWnd) {
      CopyWindowText();
      m_pEdit->ShowWindow(SW_HIDE);
      UpdateControl(TRUE);
    }
    return;
  }
  if (m_bReadOnly || m_bIsDisable || !IsControlVisible()) return;
  HWND host = GetHostHwnd();
  if (!host) return;
  if (!m_pEdit || !m_pEdit->m_hWnd) {
    // The object can outlive its window, for instance when the host window was destroyed. Such an
    // object is thrown away and a new one made from m_strTitle.
    delete m_pEdit;
    m_pEdit = CreateNativeEdit();
    if (!m_pEdit || !m_pEdit->Create(GetEditWindowStyle(), GetEditWindowRect(), host, m_uID)) {
      DuiLogEvent(LOG_LEVEL_ERROR, L"edit %s: the native edit window cannot be created", (const wchar_t*)m_strName);
      delete m_pEdit;
      m_pEdit = nullptr;
      return;
    }
    m_pEdit->SetFont(GetEditFont(), FALSE);
    m_pEdit->SetWindowText(m_strTitle);
    if (m_nMaxChar > 0) m_pEdit->SetLimitText((UINT)m_nMaxChar);
    int end = m_strTitle.GetLength();
    m_pEdit->SetSel(end, end);
    m_pEdit->ScrollCaret();
  } else {
    m_pEdit->ShowWindow(SW_SHOWNORMAL);
  }
  m_pEdit->EnableWindow(TRUE);
  m_pEdit->SetFocus();
}

void CDuiEdit::SetControlRect(CRect rc) {
  CControlBaseFont::SetControlRect(rc);
  // The native window is separate from the drawing, so it has to be moved along whenever the
  // control is laid out.
  if (m_pEdit && m_pEdit->m_hWnd) m_pEdit->MoveWindow(GetEditWindowRect(), TRUE);
}

void CDuiEdit::SetDisable(BOOL disable) {
  if (disable == m_bIsDisable) return;
  // Destroyed before the flag changes, with the text copied back, so that Draw can show it in the
  // disabled colour.
  if (disable) DestroyNativeEdit();
  CControlBaseFont::SetDisable(disable);
  UpdateControl(TRUE);
}

BOOL CDuiEdit::SetControlFocus(BOOL focus) {
  CControlBaseFont::SetControlFocus(focus);
  ShowNativeWindow(focus);
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiEdit::OnLButtonDown(UINT, CPoint) {
  if (m_bReadOnly || m_bIsDisable) return FALSE;
  CDlgBase* dlg = GetParentDialog();
  if (dlg && dlg->GetFocusControl() != this) dlg->SetFocusControl(this);
  // Asked for even when the box already has the focus, because its window may be hidden or not yet
  // created.
  ShowNativeWindow(TRUE);
  return TRUE;
}

BOOL CDuiEdit::OnLButtonUp(UINT, CPoint) { return FALSE; }

void CDuiEdit::Draw(HDC hDC, CRect) {
  Gdiplus::Graphics g(hDC);
  Gdiplus::Rect rc(m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height());
  if (m_pImage) {
    // Frames: normal, hover, focused, disabled (as many as the strip holds).
    int frame = m_bIsDisable ? 3 : (m_bIsFocus ? 2 : (m_bMouseInside ? 1 : 0));
    DrawImage(g, m_rc, std::min(frame, m_nImagePicCount - 1));
  } else {
    // The top byte is alpha; with zero there, the fill is skipped and what lies behind the box
    // shows through.
    if (m_clrBack >> 24) {
      Gdiplus::SolidBrush back(m_clrBack);
      g.FillRectangle(&back, rc);
    }
    Gdiplus::ARGB frameColor = m_bIsFocus ? m_clrFocus : m_clrFrame;
    if (frameColor >> 24) {
      Gdiplus::Pen pen(frameColor);
      g.DrawRectangle(&pen, rc.X, rc.Y, rc.Width - 1, rc.Height - 1);
    }
  }
  // While the native window shows, it draws the text.
  if (m_pEdit && m_pEdit->m_hWnd && m_pEdit->IsWindowVisible()) return;
  CRect rcText = GetTextRect();
  if (m_strTitle.IsEmpty()) {
    if (!m_strPrompt.IsEmpty()) {
      std::unique_ptr<Gdiplus::Font> font(DuiWidget::MakeFont(m_strFont, m_nFontWidth, m_fontStyle));
      Gdiplus::StringFormat format;
      DuiMakeStringFormat(format, m_uAlignment, m_uVAlignment, m_bMultiLine);
      Gdiplus::SolidBrush brush(m_clrPrompt);
      g.DrawString(m_strPrompt, -1, font.get(),
                   Gdiplus::RectF((Gdiplus::REAL)rcText.left, (Gdiplus::REAL)rcText.top, (Gdiplus::REAL)rcText.Width(),
                                  (Gdiplus::REAL)rcText.Height()),
                   &format, &brush);
    }
    return;
  }
  // One star stands for one character, so a text of six characters draws as six stars; m_strTitle
  // itself is unchanged.
  CString shown = m_bPassword ? CString(L'*', m_strTitle.GetLength()) : m_strTitle;
  std::unique_ptr<Gdiplus::Font> font(DuiWidget::MakeFont(m_strFont, m_nFontWidth, m_fontStyle));
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, m_uAlignment, m_uVAlignment, m_bMultiLine);
  Gdiplus::SolidBrush brush(m_bIsDisable ? 0xFF999999 : m_clrText);
  g.DrawString(shown, -1, font.get(),
               Gdiplus::RectF((Gdiplus::REAL)rcText.left, (Gdiplus::REAL)rcText.top, (Gdiplus::REAL)rcText.Width(),
                              (Gdiplus::REAL)rcText.Height()),
               &format, &brush);
}
