// CDuiMyEdit: runs on the UI thread of its dialog; hiding or destroying the edit window from
// another thread is logged and done anyway.
//
// ---- sections: attributes, layout and the edit window, focus and state, mouse and keys, drawing
#include "controls/DuiMyEdit.h"

#include <commctrl.h>

#include <algorithm>

#include "controls/MyCBkColorEdit.h"
#include "platform/toolkit/DlgBase.h"
#include "platform/toolkit/DuiSystem.h"

namespace {

constexpr int kFrameCorner = 4;  // nine-grid corner of the background image

Gdiplus::RectF ToRectF(const CRect& rc) {
  return Gdiplus::RectF((Gdiplus::REAL)rc.left, (Gdiplus::REAL)rc.top, (Gdiplus::REAL)rc.Width(),
                        (Gdiplus::REAL)rc.Height());
}

// Drops alpha and reverses the byte order, since a COLORREF holds blue in its highest colour byte:
// 0xFF336699 becomes 0x00996633.
COLORREF ToColorRef(Gdiplus::ARGB color) { return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

}  // namespace

CDuiMyEdit::CDuiMyEdit(HWND hWnd, CDuiObject* parent) : CDuiEdit(hWnd, parent) {
  m_bTabStop = TRUE;
  m_clrText = 0xFF000000;
  // The frame order equals the values of m_controlState, so Draw can pass the state as the frame
  // index.
  m_nImagePicCount = 4;  // normal, hover, focused, disabled
  m_nFrameCorner = kFrameCorner;
  m_uVAlignment = VAlign_Middle;
}

CDuiMyEdit::~CDuiMyEdit() = default;  // the toolkit's edit box destroys the window and the font

// Only its own tag: the box is not the toolkit's "edit", though it reads like one.
BOOL CDuiMyEdit::IsClassTag(const wchar_t* tag) const { return tag && wcscmp(tag, ClassTag()) == 0; }

// ---- attributes

HRESULT CDuiMyEdit::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  // Each on/off attribute selects its field through this pointer, so the conversion stands in one
  // place and the side effects below compare addresses.
  BOOL* flag = nullptr;
  if (name == L"password")
    flag = &m_bPassword;
  else if (name == L"multiline")
    flag = &m_bMultiLine;
  else if (name == L"wantreturn")
    flag = &m_wantReturn;
  else if (name == L"autohscroll")
    flag = &m_autoHScroll;
  else if (name == L"autovscroll")
    flag = &m_autoVScroll;
  else if (name == L"hscroll")
    flag = &m_hScroll;
  else if (name == L"vscroll")
    flag = &m_vScroll;
  else if (name == L"number")
    flag = &m_bNumber;
  else if (name == L"readonly")
    flag = &m_bReadOnly;
  if (flag) {
    *flag = DuiStringToBool(value);
    if (flag == &m_bMultiLine) m_uVAlignment = m_bMultiLine ? VAlign_Top : VAlign_Middle;
    // ShowEditWindow refuses a read-only box, so a window that is already open has to go too; its
    // text is copied back first.
    if (flag == &m_bReadOnly && m_bReadOnly) DestroyEditWindow();
  } else if (name == L"maxchar") {
    m_nMaxChar = DuiStringToInt(value);
    // An open window gets the limit now, a later one when ShowEditWindow creates it.
    if (m_nMaxChar > 0 && m_pEdit && m_pEdit->m_hWnd) m_pEdit->SetLimitText((UINT)m_nMaxChar);
  } else if (name == L"left-image" || name == L"small-image") {
    if (value.IsEmpty()) return E_FAIL;
    Gdiplus::Bitmap* bitmap = DuiSystem::LoadImageReference(value);
    // The new image is loaded before the old one is replaced, so a bad reference leaves the box as
    // it was.
    if (!bitmap) {
      DuiLogEvent(LOG_LEVEL_WARNING, L"Myedit %s: %s %s cannot be loaded", m_strName, name, value);
      return E_FAIL;
    }
    if (name == L"left-image") {
      SetFramedImage(m_leftImage, bitmap);
    } else {
      // The proportions alone decide whether the small image acts as a button: a four-frame strip
      // does, any other image is decoration.
      m_smallImageClickable = SetFramedImage(m_smallImage, bitmap);
    }
    // Both frame widths enter the text area, so either image moves it.
    ComputeTextArea();
  } else if (name == L"crtext") {
    m_clrText = ParseColorText(value);
  } else if (name == L"crback") {
    if (value.IsEmpty()) return E_FAIL;
    m_clrBack = ParseColorText(value);
    // The flag makes Draw fill the box and makes ShowEditWindow choose the coloured edit class; a
    // window already open keeps the class it was created with.
    m_backgroundSet = TRUE;
  } else if (name == L"crtip") {
    m_clrTip = ParseColorText(value);
  } else {
    // The font box's attributes; the toolkit edit box's own ("crframe", "prompt"...) are not ours.
    return CControlBaseFont::SetAttribute(name, value, loading);
  }
  if (!loading) UpdateControl(TRUE);
  return S_OK;
}

// Takes ownership of the bitmap and frees the one held before. A 120 x 20 image gives four frames
// of 30 x 20 and TRUE; a 40 x 20 one gives two frames of 20 x 20 and FALSE. An image narrower than
// it is high, say 10 x 20, gets a count of 0 and is not drawn, yet its frame width still takes
// room from the text.
BOOL CDuiMyEdit::SetFramedImage(FramedImage& image, Gdiplus::Bitmap* bitmap) {
  image.bitmap.reset(bitmap);
  int width = (int)bitmap->GetWidth();
  int height = (int)bitmap->GetHeight();
  if (height <= 0 || width <= 0) {
    image.frame = CSize(0, 0);
    image.frameCount = 0;
    return FALSE;
  }
  if (width >= 3 * height) {
    image.frame = CSize(width / 4, height);
    image.frameCount = 4;
    return TRUE;
  }
  image.frame = CSize(height, height);
  image.frameCount = width / height;
  return FALSE;
}

// ---- layout and the edit window

void CDuiMyEdit::ComputeTextArea() {
  // For a box from (10,10) to (210,40) with a left frame 16 wide and a small frame 20 wide the
  // area is (32,14) to (187,36). Without images only the margins of 6 and 3 remain.
  m_textArea = CRect(m_rc.left + m_leftImage.frame.cx + 6, m_rc.top + 4, m_rc.right - m_smallImage.frame.cx - 3,
                     m_rc.bottom - 4);
}

// Computed from the current rectangle at each call, so hit test and drawing agree after a move. A
// frame 16 high in a box 30 high starts 7 pixels below the top.
CRect CDuiMyEdit::GetSmallImageRect() const {
  CSize frame = m_smallImage.frame;
  int left = m_rc.right - frame.cx - 2;
  int top = m_rc.top + (m_rc.Height() - frame.cy) / 2;
  return CRect(left, top, left + frame.cx, top + frame.cy);
}

BOOL CDuiMyEdit::IsOnSmallImage(CPoint point) const {
  return m_smallImage.bitmap && GetSmallImageRect().PtInRect(point);
}

void CDuiMyEdit::SetControlRect(CRect rc) {
  // Compared before the base call, while the old rectangle is still there.
  BOOL moved = rc != m_rc;
  CControlBaseFont::SetControlRect(rc);
  ComputeTextArea();
  // The edit window is made anew at the new place when it is next needed.
  if (moved) DestroyEditWindow();
}

// Logs only, and does not stop the caller. Without a dialog window there is no thread to compare
// with, and nothing is logged.
void CDuiMyEdit::WarnIfOffDialogThread(const wchar_t* what) const {
  CDlgBase* dlg = GetParentDialog();
  if (dlg && dlg->m_hWnd && GetWindowThreadProcessId(dlg->m_hWnd, nullptr) != GetCurrentThreadId())
    DuiLogEvent(LOG_LEVEL_ERROR, L"Myedit %s: %s the edit window off its dialog's thread", m_strName, what);
}

// The window is kept for the next ShowEditWindow. The text is copied back before hiding, because
// Draw paints from the title and not from the window.
void CDuiMyEdit::HideEditWindow() {
  if (!m_pEdit || !m_pEdit->m_hWnd) return;
  WarnIfOffDialogThread(L"hiding");
  CopyWindowText();
  m_pEdit->ShowWindow(SW_HIDE);
  UpdateControl(TRUE);
}

void CDuiMyEdit::DestroyEditWindow() {
  if (!m_pEdit) return;
  WarnIfOffDialogThread(L"destroying");
  DestroyNativeEdit();  // copies the text first
  UpdateControl(TRUE);
}

// Created on first use and kept. The height grows with the font width, less 2 above 12: width 12
// gives 18, 14 gives 19 and 16 gives 22.
HFONT CDuiMyEdit::GetEditWindowFont() {
  if (!m_hEditFont) {
    int height = 18 * m_nFontWidth / 12 - (m_nFontWidth > 12 ? 2 : 0);
    CString face = DuiSystem::ResolveFontFace(m_strFont);
    // The style bits are those of GDI+: 1 bold, 2 italic, 4 underline, 8 strikeout.
    m_hEditFont = CreateFontW(height, 0, 0, 0, (m_fontStyle & 1) ? FW_BOLD : FW_NORMAL, (m_fontStyle & 2) != 0,
                              (m_fontStyle & 4) != 0, (m_fontStyle & 8) != 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, face);
  }
  return m_hEditFont;
}

// Shows the hidden window again or creates one, then gives it the focus. A read-only, disabled or
// invisible box, or one without a host window, is left alone without a message.
void CDuiMyEdit::ShowEditWindow() {
  if (m_bReadOnly || m_bIsDisable || !IsControlVisible()) return;
  HWND host = GetHostHwnd();
  if (!host) return;
  if (m_pEdit && m_pEdit->m_hWnd) {
    m_pEdit->ShowWindow(SW_SHOWNORMAL);
  } else {
    // The object can outlast its window, so a leftover is freed before the pointer is overwritten.
    delete m_pEdit;
    m_pEdit = m_backgroundSet ? new MyCBkColorEdit(ToColorRef(m_clrBack)) : new CEdit;
    // In a box 40 high with its top at 0 the text area starts at 4. A single-line window then
    // starts at 12, or 11 with a font width over 12, and a multi-line one at 6. The other three
    // edges are the text area's.
    CRect rc = m_textArea;
    if (m_bMultiLine)
      rc.top = m_textArea.top + 2;
    else
      rc.top = m_textArea.top + (m_rc.Height() - 24) / 2 - (m_nFontWidth > 12 ? 1 : 0);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    if (m_bMultiLine) style |= ES_MULTILINE;
    if (m_wantReturn) style |= ES_WANTRETURN;
    if (m_autoHScroll) style |= ES_AUTOHSCROLL;
    if (m_autoVScroll) style |= ES_AUTOVSCROLL;
    if (m_bNumber) style |= ES_NUMBER;
    if (!m_pEdit->Create(style, rc, host, m_uID)) {
      DuiLogEvent(LOG_LEVEL_ERROR, L"Myedit %s: the edit window cannot be created (error %d)", m_strName,
                  (int)GetLastError());
      // Clearing the pointer lets the next call try the creation again and keeps the other methods
      // off a dead window.
      delete m_pEdit;
      m_pEdit = nullptr;
      return;
    }
    // A single-line box whose small image is a button takes Enter as a press on that button.
    if (m_smallImageClickable && !m_bMultiLine) {
      // All three functions are required, because the subclass procedure itself calls two of them.
      // Without them the box still edits, but Enter does not press the image.
      const DuiCommonControls& cc = DuiGetCommonControls();
      if (!cc.SetWindowSubclass || !cc.DefSubclassProc || !cc.RemoveWindowSubclass ||
          !cc.SetWindowSubclass(m_pEdit->m_hWnd, &CDuiMyEdit::EnterAsImagePressProc, 0,
                                reinterpret_cast<DWORD_PTR>(this)))
        DuiLogEvent(LOG_LEVEL_WARNING, L"Myedit %s: Enter cannot be taken as a press (no window subclass)",
                    (const wchar_t*)m_strName);
    }
    m_pEdit->SetFont(GetEditWindowFont(), FALSE);
    m_pEdit->SetWindowText(m_strTitle);
    if (m_bPassword) m_pEdit->SetPasswordChar(L'*');
    // The limit bounds what the user types; a longer title set above stays whole.
    if (m_nMaxChar > 0) m_pEdit->SetLimitText((UINT)m_nMaxChar);
    // An empty selection at the end puts the caret behind the text instead of marking it.
    int end = m_strTitle.GetLength();
    m_pEdit->SetSel(end, end);
  }
  // From here on the steps also run for a window shown again, so changed scroll bar settings reach
  // it at its next showing.
  m_pEdit->ShowScrollBar(SB_VERT, m_vScroll);
  m_pEdit->ShowScrollBar(SB_HORZ, m_hScroll);
  m_pEdit->EnableWindow(!m_bIsDisable);
  m_pEdit->SetReadOnly(m_bReadOnly);
  m_pEdit->SetFocus();
}

// LRESULT EnterAsImagePressProc(edit window's messages): Enter reports the small image's press
// (message 1) with the typed text still in the window; its character is swallowed (no beep).
LRESULT CALLBACK CDuiMyEdit::EnterAsImagePressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                   DWORD_PTR owner) {
  if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
    // The owner pointer is the control that created the window, so the control must outlive the
    // window.
    reinterpret_cast<CDuiMyEdit*>(owner)->NotifyParent(MSG_BUTTON_DOWN, 0, 0);
    return 0;
  }
  if (msg == WM_CHAR && (wParam == L'\r' || wParam == L'\n')) return 0;
  const DuiCommonControls& cc = DuiGetCommonControls();
  // The subclass has to come off before the window is gone; this is the last message it receives.
  if (msg == WM_NCDESTROY) cc.RemoveWindowSubclass(hwnd, &CDuiMyEdit::EnterAsImagePressProc, 0);
  return cc.DefSubclassProc(hwnd, msg, wParam, lParam);
}

void CDuiMyEdit::ShowNativeWindow(BOOL show) {
  if (show)
    ShowEditWindow();
  else
    HideEditWindow();
}

// ---- focus and state

void CDuiMyEdit::SetDisable(BOOL disable) {
  if (disable == m_bIsDisable) return;
  CControlBaseFont::SetDisable(disable);
  if (disable) {
    // Frame 3 is the disabled picture of both images.
    m_controlState = m_smallImageState = 3;
    DestroyEditWindow();
  } else {
    // A box that was down returns to its down frame, any other to normal. The edit window is not
    // reopened here; that takes a new focus or press.
    m_controlState = m_smallImageState = m_down ? 2 : 0;
  }
  UpdateControl(TRUE);
}

BOOL CDuiMyEdit::SetControlFocus(BOOL focus) {
  CControlBaseFont::SetControlFocus(focus);
  // A read-only box only shows its text; clicking it changes nothing but the hover.
  if (m_bReadOnly || m_bIsDisable) return FALSE;
  int oldState = m_controlState, oldSmall = m_smallImageState;
  // Remembered for OnLButtonDown: when a press brings the focus, this call has already set m_down,
  // and the press must not toggle it back.
  m_focusJustGained = focus;
  m_down = focus;
  m_controlState = m_smallImageState = focus ? 2 : 0;
  if (focus)
    ShowEditWindow();
  else
    HideEditWindow();
  BOOL changed = oldState != m_controlState || oldSmall != m_smallImageState;
  if (changed) UpdateControl(TRUE);
  return changed;
}

// ---- mouse and keys

BOOL CDuiMyEdit::CheckHoverChange(CPoint point) {
  // A latched image keeps its down frame wherever the mouse goes, so there is no hover change to
  // report.
  if (m_smallImageState == 2) return FALSE;
  BOOL onSmall = IsOnSmallImage(point);
  // Over the image a change is due from frame 0, elsewhere from any other frame.
  return onSmall ? m_smallImageState == 0 : m_smallImageState != 0;
}

BOOL CDuiMyEdit::OnMouseMove(UINT nFlags, CPoint point) {
  CControlBase::OnMouseMove(nFlags, point);  // keeps the inside flag
  // A move separates the focus from later presses, so the next press counts as one on a box that
  // already had the focus.
  m_focusJustGained = FALSE;
  if (m_bIsDisable) return FALSE;
  int oldState = m_controlState, oldSmall = m_smallImageState;
  if (m_rc.PtInRect(point)) {
    m_controlState = 1;
    // Hovering must not release a latched image. When the mouse leaves a box whose image is down,
    // both states stay as they are.
    if (m_smallImageState != 2) m_smallImageState = IsOnSmallImage(point) ? 1 : 0;
  } else if (m_smallImageState != 2) {
    m_controlState = m_smallImageState = 0;
  }
  BOOL changed = oldState != m_controlState || oldSmall != m_smallImageState;
  if (changed) UpdateControl(TRUE);
  return changed;
}

BOOL CDuiMyEdit::OnLButtonDown(UINT, CPoint point) {
  // Read and cleared before any return, so that the flag serves one press.
  BOOL focusCameWithPress = m_focusJustGained;
  m_focusJustGained = FALSE;
  if (m_bIsDisable) return FALSE;
  int oldState = m_controlState, oldSmall = m_smallImageState;
  if (!m_rc.PtInRect(point)) {
    m_controlState = m_smallImageState = 0;
  } else if (IsOnSmallImage(point)) {
    if (!m_smallImageClickable) return FALSE;
    // The image latches down and up with each press; a press that brought the focus finds it up.
    m_down = focusCameWithPress ? TRUE : !m_down;
    // The press that brings the focus leaves the image down (2) and the window open. The next
    // press turns it up (1), the one after that down again; each is reported, and these later ones
    // hide the window.
    m_smallImageState = m_down ? 2 : 1;
    UpdateControl(TRUE);
    // The handler reads the text typed so far: the edit window is still open here.
    NotifyParent(MSG_BUTTON_DOWN, 0, 0);
    if (!focusCameWithPress) HideEditWindow();
  } else {
    // A press on the text releases a latched image, unless the focus came with this press and set
    // m_down itself. The hover frame set here goes back to 0 on release over the text.
    if (m_down && !focusCameWithPress) {
      m_down = FALSE;
      m_smallImageState = 1;
    }
    ShowEditWindow();
  }
  BOOL changed = oldState != m_controlState || oldSmall != m_smallImageState;
  if (changed) UpdateControl(TRUE);
  return changed;
}

BOOL CDuiMyEdit::OnLButtonUp(UINT, CPoint point) {
  m_focusJustGained = FALSE;
  if (m_bIsDisable) return FALSE;
  int oldState = m_controlState, oldSmall = m_smallImageState;
  if (m_rc.PtInRect(point)) {
    m_controlState = 1;
    // The release reports carry the control's id as their message code.
    if (m_smallImageClickable && IsOnSmallImage(point)) {
      m_smallImageState = m_down ? 2 : 1;
      NotifyParent(m_uID, 1, 2);
    } else {
      m_smallImageState = m_down ? 2 : 0;
      NotifyParent(m_uID, 2, 2);
    }
  } else if (!m_down) {
    // Released outside with nothing down: both images return to normal. A box that is down keeps
    // its frames.
    m_controlState = m_smallImageState = 0;
  }
  BOOL changed = oldState != m_controlState || oldSmall != m_smallImageState;
  if (changed) UpdateControl(TRUE);
  return changed;
}

BOOL CDuiMyEdit::OnKeyDown(UINT nChar, UINT, UINT) {
  m_focusJustGained = FALSE;
  if (nChar != VK_RETURN || !m_pEdit || !m_pEdit->m_hWnd) return FALSE;
  // Sent as a character, not as a key press: a subclassed window swallows it, so this path does
  // not report the image as pressed.
  m_pEdit->SendMessage(WM_CHAR, VK_RETURN, 0);
  return m_wantReturn;
}

// ---- drawing

void CDuiMyEdit::DrawFramedImage(Gdiplus::Graphics& g, const FramedImage& image, int x, int y, int frame) {
  if (!image.bitmap || image.frameCount <= 0) return;
  // A state beyond the image's frames falls back to the first one: with two frames, state 1 shows
  // the second and states 2 and 3 the first.
  if (frame >= image.frameCount) frame = 0;
  g.DrawImage(image.bitmap.get(), Gdiplus::Rect(x, y, image.frame.cx, image.frame.cy), frame * image.frame.cx, 0,
              image.frame.cx, image.frame.cy, Gdiplus::UnitPixel);
}

// Paints from back to front: frame image, background colour, left image, small image, text. The
// text comes from the title, also while an edit window lies over it.
void CDuiMyEdit::Draw(HDC hDC, CRect) {
  Gdiplus::Graphics g(hDC);
  if (m_pImage) DrawImage(g, m_rc, m_controlState < m_nImagePicCount ? m_controlState : 0);
  if (m_backgroundSet) {
    CRect inner = m_rc;
    // The 2-pixel inset leaves the border of the frame image visible around the fill.
    inner.DeflateRect(2, 2);
    Gdiplus::SolidBrush back(m_clrBack);
    g.FillRectangle(&back, (int)inner.left, (int)inner.top, (int)inner.Width(), (int)inner.Height());
  }
  // The left image follows the small image's state, so hovering over or pressing the small image
  // changes both.
  DrawFramedImage(g, m_leftImage, m_rc.left + 2, m_rc.top + (m_rc.Height() - m_leftImage.frame.cy) / 2,
                  m_smallImageState);
  CRect small = GetSmallImageRect();
  DrawFramedImage(g, m_smallImage, small.left, small.top, m_smallImageState);

  // An empty title is replaced by the tooltip text in its own colour, as a prompt. The prompt
  // stays readable in a password box, where a title of five characters is drawn as five asterisks.
  const BOOL showTip = m_strTitle.IsEmpty();
  CString text = showTip ? m_strTooltip : (m_bPassword ? CString(L'*', m_strTitle.GetLength()) : m_strTitle);
  if (text.IsEmpty()) return;
  CRect area = m_textArea;
  area.top += 2;
  if (area.IsRectEmpty()) return;
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, Align_Left, m_bMultiLine ? VAlign_Top : VAlign_Middle, m_bMultiLine);
  Gdiplus::SolidBrush brush(showTip ? m_clrTip : m_clrText);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  g.DrawString(text, -1, DuiGetCachedFont(m_strFont, m_nFontWidth, m_fontStyle), ToRectF(area), &format, &brush);
}
