// CDuiComboBox: the choice box and its drop-down list.
#include "platform/toolkit/DuiComboBox.h"

#include <algorithm>

#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/controls/DuiPopupList.h"
#include "runtime/toolkit/controls/WidgetSupport.h"

// Holds a list of text and value pairs, shows the chosen text in a box and lets the user pick
// another from a popup list. m_nCurSel and m_strValue describe the choice. User picks, from the
// popup or the arrow keys, go through SelectItem, which notifies the parent when the index
// changes; SetComboValue changes the choice silently. The popup is created at the first opening,
// reused afterwards, and reports back with an item index.
CDuiComboBox::CDuiComboBox(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_uVAlignment = VAlign_Middle;
  m_bTabStop = TRUE;
}

CDuiComboBox::~CDuiComboBox() = default;

DUI_IMPLEMENT_CONTROL_CLASS(CDuiComboBox, CControlBaseFont)

HRESULT CDuiComboBox::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"value") {
    m_strInitialValue = value;
    // The items may not be there yet when the value arrives, so an unmatched value is kept as
    // text. LoadXml tries m_strInitialValue again once it has added the items.
    if (!SetComboValue(value)) m_strValue = value;
  } else if (name == L"crbk") {
    m_clrBack = ParseColorText(value);
  } else if (name == L"crframe") {
    m_clrFrame = ParseColorText(value);
  } else if (name == L"crhover") {
    m_clrHover = ParseColorText(value);
  } else if (name == L"item-height") {
    m_nItemHeight = std::max(12, DuiStringToInt(value));
  } else if (name == L"list-rows") {
    m_nListRows = std::max(1, DuiStringToInt(value));
  } else {
    return CControlBaseFont::SetAttribute(name, value, loading);
  }
  if (!loading) UpdateControl(TRUE);
  return S_OK;
}

BOOL CDuiComboBox::LoadXml(pugi::xml_node node, BOOL loading) {
  if (!CControlBaseFont::LoadXml(node, loading)) return FALSE;
  for (pugi::xml_node item : node.children("item")) {
    CString text = DuiXmlAttr(item, "text");
    if (text.IsEmpty()) text = DuiXmlAttr(item, "title");
    AddItem(DuiSystem::ParseDuiString(text), DuiXmlAttr(item, "value"));
  }
  // The skin's initial value, else its first item; neither is a change the handler hears of.
  if (!m_strInitialValue.IsEmpty()) SetComboValue(m_strInitialValue);
  // An initial value that matches no item does not fall back to the first one: m_nCurSel stays -1
  // and Draw shows the title instead.
  if (m_nCurSel < 0 && !m_vecItem.empty() && m_strInitialValue.IsEmpty()) {
    m_nCurSel = 0;
    m_strValue = m_vecItem[0].strValue;
  }
  return TRUE;
}

// Duplicates are accepted; of two items with the same value, SetComboValue finds the first.
int CDuiComboBox::AddItem(const CString& text, const CString& value) {
  m_vecItem.push_back(ComboItem{text, value});
  return (int)m_vecItem.size() - 1;
}

void CDuiComboBox::DeleteAllItems() {
  // The list goes first, because an index picked from it would refer to items that are about to
  // disappear. m_strValue keeps its old value after the clearing.
  CloseDropDown();
  m_vecItem.clear();
  m_nCurSel = -1;
  UpdateControl(TRUE);
}

// The pointer leads into m_vecItem, so adding or deleting items can invalidate it; use it at once
// and do not keep it.
const ComboItem* CDuiComboBox::GetItem(int index) const {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return &m_vecItem[index];
}

BOOL CDuiComboBox::SelectItem(int index) {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  BOOL changed = index != m_nCurSel;
  m_nCurSel = index;
  m_strValue = m_vecItem[index].strValue;
  UpdateControl(TRUE);
  // Sent last, when index and value already agree, so the handler reads the new choice. Picking
  // the current item again still returns TRUE but sends nothing.
  if (changed) NotifyParent(MSG_BUTTON_DOWN, (WPARAM)index, 0);
  return TRUE;
}

BOOL CDuiComboBox::SetComboValue(const CString& value) {
  for (int i = 0; i < GetItemCount(); i++)
    if (m_vecItem[i].strValue == value) {
      m_nCurSel = i;
      m_strValue = value;
      UpdateControl(TRUE);
      return TRUE;
    }
  return FALSE;
}

BOOL CDuiComboBox::OpenDropDown() {
  if (m_vecItem.empty() || m_bIsDisable) return FALSE;
  HWND host = GetHostHwnd();
  if (!host) return FALSE;
  CRect rc = m_rc;
  POINT tl = {rc.left, rc.top};
  POINT br = {rc.right, rc.bottom};
  // The popup is placed in screen coordinates, so both corners of the box are converted from the
  // host window's client area.
  ClientToScreen(host, &tl);
  ClientToScreen(host, &br);
  std::vector<CString> texts;
  for (const ComboItem& item : m_vecItem) texts.push_back(item.strText);
  DuiPopupList::Style style;
  style.strFont = m_strFont;
  style.nFontSize = m_nFontWidth;
  style.nItemHeight = m_nItemHeight;
  style.clrText = m_clrText;
  style.clrHover = m_clrHover;
  style.clrFrame = m_clrFrame;
  if (!m_pPopup) m_pPopup.reset(new DuiPopupList);
  return m_pPopup->Open(
      host, CRect(tl.x, tl.y, br.x, br.y), texts, m_nCurSel, style, [this](int index) { SelectItem(index); },
      [this]() { UpdateControl(TRUE); }, m_nListRows);
}

void CDuiComboBox::CloseDropDown() {
  if (m_pPopup) m_pPopup->Close();
}

BOOL CDuiComboBox::IsDropDownOpen() const { return m_pPopup && m_pPopup->IsOpen(); }

HWND CDuiComboBox::GetDropDownHwnd() const { return m_pPopup ? m_pPopup->GetHwnd() : nullptr; }

BOOL CDuiComboBox::OnLButtonDown(UINT, CPoint) {
  m_bPressed = TRUE;
  return FALSE;
}

// The list opens on the release: by then the dialog has let go of the mouse, which the list
// then takes for itself.
BOOL CDuiComboBox::OnLButtonUp(UINT, CPoint point) {
  BOOL pressed = m_bPressed;
  m_bPressed = FALSE;
  // Needs a press that began on this box and a release still inside it; a drag that starts
  // elsewhere or ends outside leaves the list alone.
  if (!pressed || !m_rc.PtInRect(point)) return FALSE;
  if (IsDropDownOpen())
    CloseDropDown();
  else
    OpenDropDown();
  return TRUE;
}

BOOL CDuiComboBox::OnMouseMove(UINT, CPoint) {
  if (m_bHover) return FALSE;
  m_bHover = TRUE;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiComboBox::OnMouseLeave() {
  if (!m_bHover) return FALSE;
  m_bHover = FALSE;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiComboBox::OnScroll(BOOL, UINT, CPoint) { return FALSE; }

BOOL CDuiComboBox::OnKeyDown(UINT nChar, UINT, UINT) {
  // The index is clamped at both ends. With nothing selected (-1), Down and Up both give item 0.
  // With no items, Down computes -1, which SelectItem refuses, as it does Up's 0.
  if (nChar == VK_DOWN) return SelectItem(std::min(m_nCurSel + 1, GetItemCount() - 1));
  if (nChar == VK_UP) return SelectItem(std::max(m_nCurSel - 1, 0));
  if (nChar == VK_SPACE || nChar == VK_F4) return OpenDropDown();
  return FALSE;
}

void CDuiComboBox::Draw(HDC hDC, CRect) {
  Gdiplus::Graphics g(hDC);
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  Gdiplus::Rect rc(m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height());
  if (m_pImage) {
    int frame = m_bIsDisable ? 3 : (IsDropDownOpen() ? 2 : (m_bHover ? 1 : 0));
    // A short strip reuses its last frame: with two frames, the open and the disabled box both
    // show frame 1.
    DrawImage(g, m_rc, std::min(frame, m_nImagePicCount - 1));
  } else {
    Gdiplus::SolidBrush back(m_bHover && !m_bIsDisable ? m_clrHover : m_clrBack);
    g.FillRectangle(&back, rc);
    Gdiplus::Pen pen(m_clrFrame);
    g.DrawRectangle(&pen, rc.X, rc.Y, rc.Width - 1, rc.Height - 1);
  }
  // The arrow at the right.
  int cx = m_rc.right - 12;
  int cy = m_rc.top + m_rc.Height() / 2;
  // In a box 100 wide, the arrow is centred on 88 and spans 84 to 92.
  Gdiplus::Point arrow[3] = {Gdiplus::Point(cx - 4, cy - 2), Gdiplus::Point(cx + 4, cy - 2),
                             Gdiplus::Point(cx, cy + 3)};
  Gdiplus::SolidBrush arrowBrush(m_bIsDisable ? 0xFFAAAAAA : 0xFF666666);
  g.FillPolygon(&arrowBrush, arrow, 3);
  const ComboItem* item = GetItem(m_nCurSel);
  CString text = item ? item->strText : m_strTitle;
  if (text.IsEmpty()) return;
  std::unique_ptr<Gdiplus::Font> font(DuiWidget::MakeFont(m_strFont, m_nFontWidth, m_fontStyle));
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, m_uAlignment, m_uVAlignment, FALSE);
  Gdiplus::SolidBrush brush(m_bIsDisable ? 0xFF999999 : m_clrText);
  // The text starts 6 in from the left and is 28 narrower than the box. In a box 100 wide it runs
  // from 6 to 78, which leaves the arrow clear.
  g.DrawString(text, -1, font.get(),
               Gdiplus::RectF((Gdiplus::REAL)m_rc.left + 6, (Gdiplus::REAL)m_rc.top, (Gdiplus::REAL)m_rc.Width() - 28,
                              (Gdiplus::REAL)m_rc.Height()),
               &format, &brush);
}
