// CDuiListCtrl: the toolkit's plain list of text rows.
#include "platform/toolkit/DuiListCtrl.h"

#include <algorithm>
#include <memory>

#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/controls/WidgetSupport.h"

// Rows live in m_vecRow and are known by index; selection, hover and press are indexes too, with
// -1 for none. Rows are added by AddRow, which LoadXml calls for each item node. The mouse
// handlers find their row through RowAtPoint, which relies on the same scroll position and row
// height arithmetic as Draw, so the two must change together. Clicks go to the parent through
// NotifyParent with the row index as WPARAM.
CDuiListCtrl::CDuiListCtrl(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) { m_bRresponse = TRUE; }

CDuiListCtrl::~CDuiListCtrl() = default;

DUI_IMPLEMENT_CONTROL_CLASS(CDuiListCtrl, CDuiPanel)

HRESULT CDuiListCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"row-height") {
    // Kept at 1 or more because RowAtPoint and Draw divide by it.
    m_nRowHeight = std::max(1, DuiStringToInt(value));
  } else if (name == L"crhover") {
    m_clrHover = ParseColorText(value);
  } else if (name == L"crselect") {
    m_clrSelect = ParseColorText(value);
  } else if (name == L"crsep") {
    m_clrSeparator = ParseColorText(value);
  } else if (name == L"crcontent") {
    m_clrContent = ParseColorText(value);
  } else {
    return CDuiPanel::SetAttribute(name, value, loading);
  }
  if (!loading) UpdateControl(TRUE);
  return S_OK;
}

BOOL CDuiListCtrl::LoadXml(pugi::xml_node node, BOOL loading) {
  if (!CDuiPanel::LoadXml(node, loading)) return FALSE;
  for (pugi::xml_node item : node.children("item"))
    AddRow(DuiXmlAttr(item, "id"), DuiSystem::ParseDuiString(DuiXmlAttr(item, "title")),
           DuiSystem::ParseDuiString(DuiXmlAttr(item, "content")), DuiXmlAttr(item, "image"),
           ParseColorText(DuiXmlAttr(item, "crtext")));
  return TRUE;
}

int CDuiListCtrl::AddRow(const CString& id, const CString& title, const CString& content, const CString& image,
                         Gdiplus::ARGB textColor) {
  ListRow row;
  row.strId = id;
  row.strTitle = title;
  row.strContent = content;
  row.clrText = textColor;
  if (!image.IsEmpty()) {
    auto it = m_mapImage.find(image);
    if (it == m_mapImage.end()) {
      Gdiplus::Bitmap* bmp = DuiSystem::LoadImageReference(image);
      if (!bmp)
        DuiLogEvent(LOG_LEVEL_WARNING, L"listctrl %s: image %s cannot be loaded", (const wchar_t*)m_strName,
                    (const wchar_t*)image);
      // A failed load is stored as null too, so the same name is not loaded or logged again. The
      // map owns the bitmaps and rows hold plain pointers into it, so an entry must outlive the
      // rows that use it.
      it = m_mapImage.emplace(image, std::unique_ptr<Gdiplus::Bitmap>(bmp)).first;
    }
    row.pImage = it->second.get();
  }
  m_vecRow.push_back(row);
  UpdateControl(TRUE);
  return (int)m_vecRow.size() - 1;
}

BOOL CDuiListCtrl::DeleteRow(int row) {
  if (row < 0 || row >= GetRowCount()) return FALSE;
  m_vecRow.erase(m_vecRow.begin() + row);
  // Keeps the selection on the same row: with row 5 selected, deleting row 2 makes it 4, and
  // deleting row 5 clears it.
  if (m_nSelectRow == row)
    m_nSelectRow = -1;
  else if (m_nSelectRow > row)
    m_nSelectRow--;
  // These indexes could now name a different row, so they are dropped until the next mouse event.
  m_nHoverRow = m_nDownRow = -1;
  // Clamps the position again, since fewer rows can lower the scroll limit.
  SetScrollPos(m_nScrollPos);
  UpdateControl(TRUE);
  return TRUE;
}

void CDuiListCtrl::DeleteAllRows() {
  m_vecRow.clear();
  m_nSelectRow = m_nHoverRow = m_nDownRow = -1;
  m_nScrollPos = 0;
  UpdateControl(TRUE);
}

const ListRow* CDuiListCtrl::GetRow(int row) const {
  if (row < 0 || row >= GetRowCount()) return nullptr;
  return &m_vecRow[row];
}

int CDuiListCtrl::RowAtPoint(CPoint point) const {
  if (!m_rc.PtInRect(point)) return -1;
  // With rows 20 high and a scroll position of 30, a point 15 below the top gives 45 / 20 = row 2.
  // A point below the last row gives -1.
  int row = (point.y - m_rc.top + m_nScrollPos) / m_nRowHeight;
  return row < GetRowCount() ? row : -1;
}

BOOL CDuiListCtrl::SetScrollPos(int pos) {
  // Ten rows of 20 in a control 150 high scroll to 50 at most; when the rows fit, the limit is 0.
  int maxPos = std::max(0, GetRowCount() * m_nRowHeight - (int)m_rc.Height());
  pos = std::max(0, std::min(pos, maxPos));
  // Compared after clamping, so scrolling further at either end returns FALSE and asks for no
  // redraw.
  if (pos == m_nScrollPos) return FALSE;
  m_nScrollPos = pos;
  UpdateControl(TRUE);
  return TRUE;
}

CControlBase* CDuiListCtrl::HitTestControl(CPoint point) {
  if (!GetVisible() || IsHidden() || GetDisable() || !m_rc.PtInRect(point)) return nullptr;
  // The list answers for its whole area itself and does not look for a child control under the
  // point.
  return GetRresponse() ? this : nullptr;
}

BOOL CDuiListCtrl::OnMouseMove(UINT, CPoint point) {
  int row = RowAtPoint(point);
  if (row == m_nHoverRow) return FALSE;
  m_nHoverRow = row;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiListCtrl::OnMouseLeave() {
  if (m_nHoverRow < 0) return FALSE;
  m_nHoverRow = -1;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiListCtrl::OnLButtonDown(UINT, CPoint point) {
  int row = RowAtPoint(point);
  // Stored even when it is -1, so a press below the rows replaces an older index.
  m_nDownRow = row;
  if (row < 0) return FALSE;
  m_nSelectRow = row;
  UpdateControl(TRUE);
  NotifyParent(MSG_BUTTON_DOWN, (WPARAM)row, 0);
  return TRUE;
}

BOOL CDuiListCtrl::OnLButtonUp(UINT, CPoint point) {
  int row = RowAtPoint(point);
  int down = m_nDownRow;
  // Cleared before any return and before the parent is notified, so one press gives at most one
  // MSG_BUTTON_UP.
  m_nDownRow = -1;
  // A release counts only on the row that was pressed; dragging to another row cancels the click.
  if (row < 0 || row != down) return FALSE;
  NotifyParent(MSG_BUTTON_UP, (WPARAM)row, 0);
  return TRUE;
}

BOOL CDuiListCtrl::OnLButtonDblClk(UINT, CPoint point) {
  int row = RowAtPoint(point);
  if (row < 0) return FALSE;
  NotifyParent(MSG_BUTTON_DBLCLK, (WPARAM)row, 0);
  return TRUE;
}

BOOL CDuiListCtrl::OnScroll(BOOL bVertical, UINT nFlags, CPoint) {
  if (!bVertical) return FALSE;
  // A nonzero nFlags moves one row towards the end and zero moves one row back; SetScrollPos does
  // the clamping.
  return SetScrollPos(m_nScrollPos + (nFlags ? m_nRowHeight : -m_nRowHeight));
}

void CDuiListCtrl::DrawControl(HDC hDC, CRect rcUpdate) {
  if (!GetVisible() || IsHidden()) return;
  CRect area;
  if (area.IntersectRect(m_rc, rcUpdate)) Draw(hDC, area);
}

void CDuiListCtrl::Draw(HDC hDC, CRect rcUpdate) {
  CDuiPanel::Draw(hDC, rcUpdate);
  Gdiplus::Graphics g(hDC);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  // The first and last rows can be partly scrolled out, and the clip keeps them from painting
  // outside the control.
  g.SetClip(Gdiplus::Rect(m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height()));
  std::unique_ptr<Gdiplus::Font> font(DuiWidget::MakeFont(m_strFont, m_nFontWidth, m_fontStyle));
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, Align_Left, VAlign_Middle, FALSE);
  // Starts at the first row that can show: a scroll position of 30 with rows 20 high gives row 1,
  // whose top lies 10 above the control.
  int first = m_nScrollPos / m_nRowHeight;
  for (int i = first; i < GetRowCount(); i++) {
    int top = m_rc.top + i * m_nRowHeight - m_nScrollPos;
    if (top >= m_rc.bottom) break;
    const ListRow& row = m_vecRow[i];
    Gdiplus::Rect rc(m_rc.left, top, m_rc.Width(), m_nRowHeight);
    // Selection wins over hover when both are on the same row.
    Gdiplus::ARGB fill = i == m_nSelectRow ? m_clrSelect : (i == m_nHoverRow ? m_clrHover : 0);
    // The top byte is alpha, so a fully transparent colour skips the fill.
    if (fill >> 24) {
      Gdiplus::SolidBrush brush(fill);
      g.FillRectangle(&brush, rc);
    }
    int x = m_rc.left + 6;
    if (row.pImage) {
      int w = (int)row.pImage->GetWidth();
      int h = (int)row.pImage->GetHeight();
      g.DrawImage(row.pImage, Gdiplus::Rect(x, top + (m_nRowHeight - h) / 2, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
      x += w + 4;
    }
    // A row colour of 0 means the row uses the text colour of the list.
    Gdiplus::SolidBrush text(row.clrText ? row.clrText : m_clrText);
    Gdiplus::REAL width = (Gdiplus::REAL)(m_rc.right - x - 4);
    if (row.strContent.IsEmpty()) {
      g.DrawString(row.strTitle, -1, font.get(),
                   Gdiplus::RectF((Gdiplus::REAL)x, (Gdiplus::REAL)top, width, (Gdiplus::REAL)m_nRowHeight), &format,
                   &text);
    } else {
      // With content present, the title takes the upper half of the row and the content the lower;
      // without it, the title is centred over the full height.
      Gdiplus::REAL half = (Gdiplus::REAL)m_nRowHeight / 2;
      g.DrawString(row.strTitle, -1, font.get(), Gdiplus::RectF((Gdiplus::REAL)x, (Gdiplus::REAL)top, width, half),
                   &format, &text);
      Gdiplus::SolidBrush content(m_clrContent);
      g.DrawString(row.strContent, -1, font.get(),
                   Gdiplus::RectF((Gdiplus::REAL)x, (Gdiplus::REAL)top + half, width, half), &format, &content);
    }
    if (m_clrSeparator >> 24) {
      Gdiplus::Pen pen(m_clrSeparator);
      // Drawn last, on the bottom pixel line of the row, so that the row's own fill does not cover
      // it.
      g.DrawLine(&pen, (int)m_rc.left, top + m_nRowHeight - 1, (int)m_rc.right, top + m_nRowHeight - 1);
    }
  }
}
