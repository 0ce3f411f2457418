// CDuiGridCtrl: rows, cells, embedded cell controls, the header, check boxes, scrolling and the
// program's per-row seams. Only the rows in view are drawn; the controls of rows out of view are
// hidden so that they neither draw nor take the mouse.
#include "platform/toolkit/DuiGridCtrl.h"

#include <algorithm>

#include "platform/toolkit/DlgBase.h"
#include "platform/toolkit/DuiScroll.h"
#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/controls/WidgetSupport.h"

namespace {

// Shows rows of cells under a fixed header and scrolls them by pixel offset. m_nScrollPos, the row
// height and the column edges from LayoutColumns decide where a cell lies, and drawing, hit
// testing and the placing of embedded controls all work from them. A change to rows, size or
// offset therefore has to be followed by UpdateScrollBar and LayoutRowControls, in that order,
// since the first may correct the offset. Mouse input sets the hover, pressed and selected row and
// is reported to the parent with row and column. A program can add row data and drawing through
// the hook table.
const GridProgramHooks* g_gridHooks = nullptr;
const int kCheckSize = 15;
const int kCheckAreaWidth = 18;  // the check box and its margin at the row's left

Gdiplus::Rect ToGdi(const CRect& rc) { return Gdiplus::Rect(rc.left, rc.top, rc.Width(), rc.Height()); }

}  // namespace

CDuiGridCtrl::CDuiGridCtrl(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {
  m_bRresponse = TRUE;
  m_clrText = 0xE1404040;
  m_nFontWidth = 12;
  m_strTitleFont = L"";
  m_pVScroll = new CDuiScrollVertical(hWnd, this);
  // The bar needs its own ID because OnControlMessage tells its messages from those of embedded
  // controls by it. It stays hidden until UpdateScrollBar finds more rows than fit.
  m_pVScroll->SetID(AllocateControlId());
  m_pVScroll->SetVisible(FALSE);
}

CDuiGridCtrl::~CDuiGridCtrl() {
  // Must come before the bar is deleted, because DeleteAllRows ends in UpdateScrollBar, which
  // still uses m_pVScroll.
  DeleteAllRows();
  delete m_pVScroll;
  m_pVScroll = nullptr;
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiGridCtrl, CDuiPanel)

void CDuiGridCtrl::SetProgramHooks(const GridProgramHooks* hooks) { g_gridHooks = hooks; }
// One table serves all grids. The pointer is stored as given, without a copy, so the table has to
// stay alive as long as grids use it.
const GridProgramHooks* CDuiGridCtrl::GetProgramHooks() { return g_gridHooks; }

HRESULT CDuiGridCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"row-height") {
    // At least 1, because the scroll and hit-test code divides by the row height.
    m_nRowHeight = std::max(1, DuiStringToInt(value));
  } else if (name == L"header-height") {
    m_nHeaderHeight = std::max(0, DuiStringToInt(value));
  } else if (name == L"left-pos") {
    m_nLeftPos = DuiStringToInt(value);
  } else if (name == L"scroll-width") {
    m_nScrollWidth = std::max(0, DuiStringToInt(value));
  } else if (name == L"valign") {
    m_uVAlignment = DuiParseVAlign(value);
  } else if (name == L"bk-transparent") {
    m_nBkTransparent = std::min(255, std::max(0, DuiStringToInt(value)));
  } else if (name == L"grid-tip") {
    m_bGridTip = DuiStringToBool(value);
  } else if (name == L"font-title") {
    DuiFontInfo info;
    // The value may name a font known to DuiSystem, which sets face, size and style together;
    // otherwise it is taken as a face name and size and style stay as they were.
    if (DuiSystem::GetFontInfo(value, info)) {
      m_strTitleFont = info.strFont;
      m_nTitleFontSize = info.nFontWidth;
      m_nTitleFontStyle = info.fontStyle;
    } else {
      m_strTitleFont = value;
    }
  } else if (name == L"title-size") {
    m_nTitleFontSize = DuiStringToInt(value);
  } else if (name == L"header-align") {
    m_uHeaderAlignment = DuiParseAlign(value);
  } else if (name == L"crheader") {
    m_clrHeader = ParseColorText(value);
  } else if (name == L"crtitle") {
    m_clrTitle = ParseColorText(value);
  } else if (name == L"crtext") {
    m_clrText = ParseColorText(value);
  } else if (name == L"crhover") {
    m_clrHover = ParseColorText(value);
  } else if (name == L"crpush") {
    m_clrPush = ParseColorText(value);
  } else if (name == L"crsep") {
    m_clrSeparator = ParseColorText(value);
  } else if (name == L"crrowhover") {
    m_clrRowHover = ParseColorText(value);
  } else {
    return CDuiPanel::SetAttribute(name, value, loading);
  }
  if (!loading) {
    // Columns come first, since cell rectangles depend on them, then the scroll range, which may
    // correct the offset, then the controls that are placed by both. While loading this is left
    // out; SetControlRect does the same work when the grid gets its rectangle.
    LayoutColumns();
    UpdateScrollBar();
    LayoutRowControls();
    UpdateControl(TRUE);
  }
  return S_OK;
}

BOOL CDuiGridCtrl::LoadXml(pugi::xml_node node, BOOL loading) {
  if (!CDuiPanel::LoadXml(node, loading)) return FALSE;
  auto loadColumn = [this](pugi::xml_node col) {
    CString width = DuiXmlAttr(col, "width");
    CString align = DuiXmlAttr(col, "align");
    InsertColumn(-1, DuiSystem::ParseDuiString(DuiXmlAttr(col, "title")), DuiStringToInt(width),
                 ParseColorText(DuiXmlAttr(col, "crtext")),
                 align.IsEmpty() ? (UINT)Align_Center : DuiParseAlign(align));
  };
  auto loadRow = [this](pugi::xml_node rowNode) {
    // A row without a check attribute gets -1, which means no check box, as opposed to 0 for an
    // empty one.
    CString check = DuiXmlAttr(rowNode, "check");
    int row = InsertRow(-1, DuiXmlAttr(rowNode, "id"), -1, ParseColorText(DuiXmlAttr(rowNode, "crtext")),
                        DuiXmlAttr(rowNode, "image"), -1, DuiXmlAttr(rowNode, "right-img"),
                        check.IsEmpty() ? -1 : DuiStringToInt(check), ParseColorText(DuiXmlAttr(rowNode, "crbk")));
    int column = 0;
    for (pugi::xml_node item : rowNode.children("item")) {
      // Items are matched to columns by position, so a surplus item ends the row with a warning. A
      // row that stands before the columns in the XML finds no columns and loses its items here.
      if (column >= GetColumnCount()) {
        DuiLogEvent(LOG_LEVEL_WARNING, L"gridctrl %s: row %d has more items than columns", (const wchar_t*)m_strName,
                    row);
        break;
      }
      SetSubItem(row, column, DuiSystem::ParseDuiString(DuiXmlAttr(item, "title")),
                 DuiSystem::ParseDuiString(DuiXmlAttr(item, "content")),
                 DuiStringToBool(DuiXmlAttr(item, "title-font")), -1, ParseColorText(DuiXmlAttr(item, "crtext")),
                 DuiXmlAttr(item, "image"));
      column++;
    }
  };
  // Columns and rows are accepted both inside their group element and directly under the grid, and
  // are handled in document order.
  for (pugi::xml_node child : node.children()) {
    CString tag = DuiUtf8ToWide(child.name());
    if (tag == L"columns") {
      for (pugi::xml_node col : child.children("column")) loadColumn(col);
    } else if (tag == L"column") {
      loadColumn(child);
    } else if (tag == L"rows") {
      for (pugi::xml_node r : child.children("row")) loadRow(r);
    } else if (tag == L"row") {
      loadRow(child);
    }
  }
  return TRUE;
}

// ---- columns

int CDuiGridCtrl::InsertColumn(int index, const CString& title, int width, Gdiplus::ARGB color, UINT align) {
  GridColumn col;
  col.strTitle = title;
  col.nWidth = width;
  col.clrText = color;
  col.uAlignment = align;
  // A negative index or one past the end appends. Items already in the rows keep their positions
  // and are not shifted to follow an inserted column.
  if (index < 0 || index > (int)m_vecColumn.size()) index = (int)m_vecColumn.size();
  m_vecColumn.insert(m_vecColumn.begin() + index, col);
  LayoutColumns();
  return index;
}

// Columns with a positive width keep it, and the others share what is left. With a grid 310 wide,
// a scroll width of 10, one column of 100 and three without a width, 200 remains and is split 67,
// 67 and 66. If the fixed columns already fill the grid, the flexible ones get 0.
void CDuiGridCtrl::LayoutColumns() {
  int total = std::max(0, m_rc.Width() - m_nScrollWidth);
  int fixed = 0;
  int flexible = 0;
  for (const GridColumn& c : m_vecColumn) {
    if (c.nWidth > 0)
      fixed += c.nWidth;
    else
      flexible++;
  }
  int rest = std::max(0, total - fixed);
  int x = 0;
  int flexIndex = 0;
  for (GridColumn& c : m_vecColumn) {
    int w = c.nWidth;
    if (w <= 0) {
      // The division is sound because a column that gets here was counted in flexible. The first
      // columns take one extra pixel each until the remainder is used up.
      w = rest / flexible + (flexIndex < rest % flexible ? 1 : 0);
      flexIndex++;
    }
    // Edges are relative to the grid's left side, so moving the grid does not make them stale.
    c.nLeft = x;
    c.nRight = x + w;
    x += w;
  }
}

// The scroll bar's strip is left out even while the bar is hidden, so the columns do not jump when
// it appears.
CRect CDuiGridCtrl::GetBodyRect() const {
  return CRect(m_rc.left, m_rc.top + m_nHeaderHeight, std::max(m_rc.left, m_rc.right - m_nScrollWidth), m_rc.bottom);
}

// The result is not clipped and may lie above or below the body. With rows 30 high and an offset
// of 40, row 5 starts 110 below the body's top. A row out of range gives an empty rectangle.
CRect CDuiGridCtrl::GetRowRect(int row) const {
  if (row < 0 || row >= GetRowCount()) return CRect();
  CRect body = GetBodyRect();
  int top = body.top + row * m_nRowHeight - m_nScrollPos;
  return CRect(body.left, top, body.right, top + m_nRowHeight);
}

CRect CDuiGridCtrl::GetCellRect(int row, int column) const {
  if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount()) return CRect();
  CRect rcRow = GetRowRect(row);
  const GridColumn& c = m_vecColumn[column];
  return CRect(m_rc.left + c.nLeft, rcRow.top, m_rc.left + c.nRight, rcRow.bottom);
}

// ---- rows

Gdiplus::Bitmap* CDuiGridCtrl::LoadGridImage(const CString& path) {
  if (path.IsEmpty()) return nullptr;
  // m_mapImage owns the bitmaps, while rows and items hold plain pointers to them, so an entry
  // must not be dropped while a row uses it. A path that failed is found here as a null pointer.
  auto it = m_mapImage.find(path);
  if (it != m_mapImage.end()) return it->second.get();
  Gdiplus::Bitmap* image = DuiSystem::LoadImageReference(path);
  if (!image)
    DuiLogEvent(LOG_LEVEL_WARNING, L"gridctrl %s: image %s cannot be loaded", (const wchar_t*)m_strName,
                (const wchar_t*)path);
  // A failed path is remembered too, so that a thousand rows do not try it a thousand times.
  m_mapImage[path].reset(image);
  return image;
}

int CDuiGridCtrl::InsertRow(int index, const CString& id, int imageIndex, Gdiplus::ARGB textColor,
                            const CString& imagePath, int rightImageIndex, const CString& rightImagePath, int check,
                            Gdiplus::ARGB backColor) {
  std::unique_ptr<GridRow> row(new GridRow);
  row->strId = id;
  row->nImageIndex = imageIndex;
  row->clrText = textColor;
  row->strImage = imagePath;
  row->pImage = LoadGridImage(imagePath);
  row->nRightImageIndex = rightImageIndex;
  row->strRightImage = rightImagePath;
  row->pRightImage = LoadGridImage(rightImagePath);
  // Reduced to three values: -1 for no box, 0 for unchecked and 1 for checked, so a check of 5
  // becomes 1.
  row->nCheck = check < 0 ? -1 : (check ? 1 : 0);
  row->clrBack = backColor;
  // The hook sees the row with its fields filled in but before it is inserted, so the row cannot
  // yet be found in the grid. The row takes ownership of what the hook returns.
  if (g_gridHooks && g_gridHooks->pfCreateRowData) row->pProgramData.reset(g_gridHooks->pfCreateRowData(*this, *row));
  if (index < 0 || index > GetRowCount()) index = GetRowCount();
  m_vecRow.insert(m_vecRow.begin() + index, std::move(row));
  // Keeps the same row selected: with row 3 selected, an insertion at 2 moves the selection to 4.
  if (m_nSelectRow >= index) m_nSelectRow++;
  UpdateScrollBar();
  // A row appended at the end moves no other row, so the pass over all rows is skipped, which
  // matters when a long list is filled.
  if (index < GetRowCount() - 1) LayoutRowControls();
  return index;
}

// Rows are held by pointer, so the record stays at its address when others are inserted or removed
// and is valid until its own row is deleted.
GridRow* CDuiGridCtrl::GetRowRecord(int row) const {
  if (row < 0 || row >= GetRowCount()) return nullptr;
  return m_vecRow[row].get();
}

// Searches from the top, so of rows with equal IDs the first is found; -1 means none, which
// GetRowById turns into a null record.
int CDuiGridCtrl::GetRowIndexById(const CString& id) const {
  for (size_t i = 0; i < m_vecRow.size(); i++)
    if (m_vecRow[i]->strId == id) return (int)i;
  return -1;
}

GridRow* CDuiGridCtrl::GetRowById(const CString& id) const { return GetRowRecord(GetRowIndexById(id)); }

// Null is normal even for a valid row and column, because a row holds items just up to the last
// column that was set.
GridItem* CDuiGridCtrl::GetItemRecord(int row, int column) const {
  GridRow* r = GetRowRecord(row);
  if (!r || column < 0 || column >= (int)r->vecItems.size()) return nullptr;
  return &r->vecItems[column];
}

BOOL CDuiGridCtrl::SetSubItem(int row, int column, const CString& title, const CString& content, BOOL useTitleFont,
                              int imageIndex, Gdiplus::ARGB textColor, const CString& imagePath) {
  GridRow* r = GetRowRecord(row);
  if (!r || column < 0 || column >= GetColumnCount()) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"gridctrl %s: SetSubItem row %d column %d out of range", (const wchar_t*)m_strName,
                row, column);
    return FALSE;
  }
  // Items are created up to the wanted column, with empty ones in between. Growing the vector can
  // move the items, so a GridItem pointer fetched earlier must not be used after this.
  if ((int)r->vecItems.size() <= column) r->vecItems.resize(column + 1);
  GridItem& item = r->vecItems[column];
  item.strTitle = title;
  item.strContent = content;
  item.bUseTitleFont = useTitleFont;
  item.nImageIndex = imageIndex;
  item.clrText = textColor;
  item.pImage = LoadGridImage(imagePath);
  return TRUE;
}

// On success the control joins the grid's child list as well as the cell's own list, and both must
// be cleared when it is destroyed. Further controls can be added to the same cell, which keeps
// them in order for GetSubItemControl.
BOOL CDuiGridCtrl::SetSubItemControl(int row, int column, CControlBase* control) {
  if (!control) return FALSE;
  GridRow* r = GetRowRecord(row);
  if (!r || column < 0 || column >= GetColumnCount()) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"gridctrl %s: SetSubItemControl row %d column %d out of range",
                (const wchar_t*)m_strName, row, column);
    // The grid was handed the control to own; nobody else will free it.
    delete control;
    return FALSE;
  }
  if (control->GetPosStr().IsEmpty())
    DuiLogEvent(LOG_LEVEL_INFO, L"gridctrl %s: control %s in row %d column %d has no pos; it fills the cell",
                (const wchar_t*)m_strName, (const wchar_t*)control->GetName(), row, column);
  if ((int)r->vecItems.size() <= column) r->vecItems.resize(column + 1);
  // Without an ID of its own, the control's events could not be traced back to a row by
  // RowOfControl.
  if (control->GetID() == 0) control->SetID(AllocateControlId());
  control->SetParent(this);
  AddControl(control);
  r->vecItems[column].vecControl.push_back(control);
  CRect cell = GetCellRect(row, column);
  // Placed at once, because the control would otherwise have no rectangle until the next layout.
  // In a row outside the body it is hidden straight away.
  control->SetControlRect(PlaceByPos(control->GetPosStr(), cell, control->GetNaturalSize()));
  CRect body = GetBodyRect();
  BOOL inView = cell.bottom > body.top && cell.top < body.bottom;
  if (control->GetVisible() != inView) control->SetVisible(inView);
  return TRUE;
}

CControlBase* CDuiGridCtrl::GetSubItemControl(int row, int column, int index) const {
  GridItem* item = GetItemRecord(row, column);
  if (!item || index < 0 || index >= (int)item->vecControl.size()) return nullptr;
  return item->vecControl[index];
}

void CDuiGridCtrl::DestroyChild(CControlBase* control) { DuiWidget::DestroyChildControl(this, control); }

void CDuiGridCtrl::DeleteItemControls(GridItem& item) {
  for (CControlBase* c : item.vecControl) DestroyChild(c);
  item.vecControl.clear();
}

BOOL CDuiGridCtrl::DeleteRow(int row) {
  GridRow* r = GetRowRecord(row);
  if (!r) return FALSE;
  // The controls go before the row record is erased, since the record holds the list by which they
  // are found.
  for (GridItem& item : r->vecItems) DeleteItemControls(item);
  m_vecRow.erase(m_vecRow.begin() + row);
  // The selection follows its row: with row 5 selected, deleting row 3 makes it 4, and deleting
  // row 5 clears it.
  if (m_nSelectRow == row)
    m_nSelectRow = -1;
  else if (m_nSelectRow > row)
    m_nSelectRow--;
  // These indexes could now mean a different row, so they are cleared until the next mouse event
  // sets them.
  m_nHoverRow = -1;
  m_nDownRow = -1;
  UpdateScrollBar();
  LayoutRowControls();
  UpdateControl(TRUE);
  return TRUE;
}

// Empties the grid and resets hover, press, selection, tip and offset. It does not ask for a
// redraw itself as DeleteRow does, so a caller that wants one calls UpdateControl.
void CDuiGridCtrl::DeleteAllRows() {
  if (!m_vecRow.empty()) {
    std::vector<CControlBase*> doomed;
    for (auto& r : m_vecRow)
      for (GridItem& item : r->vecItems) doomed.insert(doomed.end(), item.vecControl.begin(), item.vecControl.end());
    // One pass over the child list instead of one search per control.
    std::sort(doomed.begin(), doomed.end());
    m_vecControl.erase(
        std::remove_if(m_vecControl.begin(), m_vecControl.end(),
                       [&](CControlBase* c) { return std::binary_search(doomed.begin(), doomed.end(), c); }),
        m_vecControl.end());
    // The controls have already left m_vecControl, so no parent is passed. Taking them out first
    // means the child list holds no pointer to a deleted control.
    for (CControlBase* c : doomed) DuiWidget::DestroyChildControl(nullptr, c);
    m_vecRow.clear();
  }
  m_nHoverRow = -1;
  m_nDownRow = -1;
  m_nSelectRow = -1;
  m_nTipRow = m_nTipColumn = -1;
  m_nScrollPos = 0;
  UpdateScrollBar();
}

// An empty grid gives 0, not -1, so a caller must check the row count before using the result as
// an index.
int CDuiGridCtrl::GetHotRow() const {
  if (m_vecRow.empty()) return 0;
  return m_nHoverRow;
}

// Sets the state without notifying the parent, unlike a click. A negative value removes the box,
// and a value of 0 or more gives a box to a row that had none.
BOOL CDuiGridCtrl::SetRowCheck(int row, int check) {
  GridRow* r = GetRowRecord(row);
  if (!r) return FALSE;
  r->nCheck = check < 0 ? -1 : (check ? 1 : 0);
  UpdateControl(TRUE);
  return TRUE;
}

int CDuiGridCtrl::GetRowCheck(int row) const {
  GridRow* r = GetRowRecord(row);
  return r ? r->nCheck : -1;
}

// ---- scrolling

int CDuiGridCtrl::GetMaxScrollPos() const {
  int content = GetRowCount() * m_nRowHeight;
  // For 20 rows of 30 in a body 400 high the largest offset is 200; when all rows fit it is 0.
  return std::max(0, content - GetBodyRect().Height());
}

BOOL CDuiGridCtrl::SetScrollPos(int pos) {
  // Clamped first, so a scroll past either end that changes nothing returns FALSE and costs no
  // layout or redraw.
  pos = std::max(0, std::min(pos, GetMaxScrollPos()));
  if (pos == m_nScrollPos) return FALSE;
  // Stored before the bar is told, so that a change message from the bar with the same position is
  // ignored by OnControlMessage.
  m_nScrollPos = pos;
  if (m_pVScroll) m_pVScroll->SetCurrentPos(pos);
  // Another cell may now be under a mouse that has not moved, so the next move has to work out the
  // tip afresh.
  m_nTipRow = m_nTipColumn = -1;
  LayoutRowControls();
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiGridCtrl::ScrollRows(int rows) { return SetScrollPos(m_nScrollPos + rows * m_nRowHeight); }

// Scrolls by the least amount that brings the row fully into view. With rows 30 high, a body of
// 200 and offset 0, row 12 ends at 390, so the offset becomes 190. FALSE also means that the row
// was already in view.
BOOL CDuiGridCtrl::EnsureVisible(int row) {
  if (row < 0 || row >= GetRowCount()) return FALSE;
  int top = row * m_nRowHeight;
  int height = GetBodyRect().Height();
  if (top < m_nScrollPos) return SetScrollPos(top);
  if (top + m_nRowHeight > m_nScrollPos + height) return SetScrollPos(top + m_nRowHeight - height);
  return FALSE;
}

int CDuiGridCtrl::GetFirstVisibleRow() const {
  if (m_vecRow.empty()) return -1;
  return std::min(GetRowCount() - 1, m_nScrollPos / m_nRowHeight);
}

// Counts partly visible rows too. With offset 45, rows of 30 and a body of 100, the view covers 45
// to 144, which is rows 1 to 4, so the result is 4.
int CDuiGridCtrl::GetVisibleRowCount() const {
  int first = GetFirstVisibleRow();
  if (first < 0) return 0;
  int bottom = m_nScrollPos + GetBodyRect().Height();
  // Uses the last visible pixel, bottom - 1; otherwise a row that starts exactly at the lower edge
  // would be counted.
  int last = std::min(GetRowCount() - 1, (bottom - 1) / m_nRowHeight);
  return std::max(0, last - first + 1);
}

void CDuiGridCtrl::UpdateScrollBar() {
  if (!m_pVScroll) return;
  int maxPos = GetMaxScrollPos();
  // After rows were removed or the body grew, the old offset can lie past the end; it is pulled
  // back and the controls follow.
  if (m_nScrollPos > maxPos) {
    m_nScrollPos = maxPos;
    LayoutRowControls();
  }
  CRect body = GetBodyRect();
  m_pVScroll->SetControlRect(CRect(body.right, body.top, m_rc.right, m_rc.bottom));
  m_pVScroll->SetPageRange(body.Height());
  m_pVScroll->SetRowRange(m_nRowHeight);
  m_pVScroll->SetMaxRange(maxPos);
  m_pVScroll->SetCurrentPos(m_nScrollPos);
  // A scroll width of 0 keeps the bar hidden, while the wheel and EnsureVisible still scroll.
  BOOL show = maxPos > 0 && m_nScrollWidth > 0;
  if (m_pVScroll->GetVisible() != show) m_pVScroll->SetVisible(show);
}

// Controls in view are placed by their cells and shown; the others are just hidden and keep their
// last rectangle. This is why a hidden control's rectangle says nothing about where its row is
// now.
void CDuiGridCtrl::LayoutRowControls() {
  CRect body = GetBodyRect();
  for (int r = 0; r < GetRowCount(); r++) {
    GridRow& row = *m_vecRow[r];
    int top = body.top + r * m_nRowHeight - m_nScrollPos;
    // Rows that merely touch the body's edge do not count as in view, while a row showing a single
    // pixel does.
    BOOL inView = top + m_nRowHeight > body.top && top < body.bottom;
    for (size_t c = 0; c < row.vecItems.size(); c++) {
      GridItem& item = row.vecItems[c];
      if (item.vecControl.empty()) continue;
      CRect cell;
      if (inView) cell = GetCellRect(r, (int)c);
      for (CControlBase* control : item.vecControl) {
        if (inView) control->SetControlRect(PlaceByPos(control->GetPosStr(), cell, control->GetNaturalSize()));
        if (control->GetVisible() != inView) control->SetVisible(inView);
      }
    }
  }
}

void CDuiGridCtrl::SetControlRect(CRect rc) {
  // The children are the rows' controls, placed by their cells rather than by the grid.
  m_rc = rc;
  LayoutColumns();
  UpdateScrollBar();
  LayoutRowControls();
}

// ---- hit testing

int CDuiGridCtrl::RowAtPoint(CPoint point) const {
  CRect body = GetBodyRect();
  if (!body.PtInRect(point)) return -1;
  // At 50 below the body's top with offset 40 and rows of 30, the sum 90 gives row 3. The empty
  // area below the last row gives -1.
  int row = (point.y - body.top + m_nScrollPos) / m_nRowHeight;
  return row < GetRowCount() ? row : -1;
}

// Looks at x alone, so the caller checks the row separately. The right edge belongs to the next
// column, so neighbours do not overlap.
int CDuiGridCtrl::ColumnAtPoint(CPoint point) const {
  int x = point.x - m_rc.left;
  for (size_t i = 0; i < m_vecColumn.size(); i++)
    if (x >= m_vecColumn[i].nLeft && x < m_vecColumn[i].nRight) return (int)i;
  return -1;
}

// Compares the controls placed directly in cells; a control nested inside one of them is not found
// and gives -1.
int CDuiGridCtrl::RowOfControl(UINT controlId) const {
  for (size_t r = 0; r < m_vecRow.size(); r++)
    for (const GridItem& item : m_vecRow[r]->vecItems)
      for (CControlBase* c : item.vecControl)
        if (c->GetID() == controlId) return (int)r;
  return -1;
}

CRect CDuiGridCtrl::GetCheckRect(int row) const {
  CRect rcRow = GetRowRect(row);
  if (rcRow.IsRectEmpty()) return CRect();
  // Centred in the row: with a height of 30 the box starts 7 below the row's top, and it lies 2 in
  // from the left.
  int top = rcRow.top + (m_nRowHeight - kCheckSize) / 2;
  return CRect(rcRow.left + 2, top, rcRow.left + 2 + kCheckSize, top + kCheckSize);
}

void CDuiGridCtrl::SetHotRow(int row) { m_nHoverRow = row; }

CControlBase* CDuiGridCtrl::HitTestControl(CPoint point) {
  if (!GetVisible() || IsHidden() || GetDisable() || !m_rc.PtInRect(point)) return nullptr;
  // The bar is asked before the rows because it lies outside the body, where RowAtPoint gives -1.
  if (m_pVScroll && m_pVScroll->GetVisible()) {
    CRect rcScroll = m_pVScroll->GetRect();
    if (rcScroll.PtInRect(point)) return m_pVScroll;
  }
  int row = RowAtPoint(point);
  // The dialog asks for every mouse message, so this is where the grid learns which row the
  // mouse is over even while an embedded control takes the message.
  SetHotRow(row);
  // Just the row under the mouse is searched, and its first control that accepts the point wins.
  // If none does, the grid takes the message itself.
  if (row >= 0) {
    for (GridItem& item : m_vecRow[row]->vecItems)
      for (CControlBase* c : item.vecControl) {
        if (!c->GetVisible() || c->IsHidden()) continue;
        if (CControlBase* hit = c->HitTestControl(point)) return hit;
      }
  }
  return GetRresponse() ? this : nullptr;
}

// Compares without storing. HitTestControl stores the row for the point it is given, so this has
// to be asked before it, or the two will already agree.
BOOL CDuiGridCtrl::CheckHoverChange(CPoint point) { return RowAtPoint(point) != m_nHoverRow; }

// ---- mouse

void CDuiGridCtrl::UpdateGridTip(CPoint point) {
  if (!m_bGridTip) return;
  int row = RowAtPoint(point);
  int column = ColumnAtPoint(point);
  // Moves within one cell end here, so the text is not measured again for each mouse message.
  if (row == m_nTipRow && column == m_nTipColumn) return;
  m_nTipRow = row;
  m_nTipColumn = column;
  GridItem* item = GetItemRecord(row, column);
  if (!item || item->strTitle.IsEmpty()) {
    HideTooltip();
    return;
  }
  CRect cell = GetCellRect(row, column);
  Gdiplus::Font* font = item->bUseTitleFont ? DuiGetCachedFont(m_strTitleFont, m_nTitleFontSize, m_nTitleFontStyle)
                                            : DuiGetCachedFont(m_strFont, m_nFontWidth, m_fontStyle);
  // Measuring needs a Graphics object but no drawing, so a bitmap of one pixel is enough.
  Gdiplus::Bitmap scratch(1, 1);
  Gdiplus::Graphics g(&scratch);
  Gdiplus::SizeF size = MeasureTextPathSize(g, *font, item->strTitle);
  // The tip appears just for titles that do not fit: in a cell 100 wide, a title of 97 shows it
  // and one of 96 does not.
  if (size.Width > (Gdiplus::REAL)(cell.Width() - 4))
    ShowTooltip(item->strTitle, cell, m_nTipWidth);
  else
    HideTooltip();
}

BOOL CDuiGridCtrl::OnMouseMove(UINT, CPoint point) {
  int old = m_nHoverRow;
  SetHotRow(RowAtPoint(point));
  UpdateGridTip(point);
  if (old != m_nHoverRow) {
    UpdateControl(TRUE);
    return TRUE;
  }
  return FALSE;
}

BOOL CDuiGridCtrl::OnMouseLeave() {
  m_nTipRow = m_nTipColumn = -1;
  if (m_nHoverRow == -1) return FALSE;
  m_nHoverRow = -1;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiGridCtrl::OnLButtonDown(UINT, CPoint point) {
  int row = RowAtPoint(point);
  SetHotRow(row);
  if (row < 0) return FALSE;
  GridRow& r = *m_vecRow[row];
  if (r.nCheck >= 0 && GetCheckRect(row).PtInRect(point)) {
    // A click on the check box flips it and reports the new state. It neither selects the row nor
    // records a press, so the release that follows reports no click.
    r.nCheck = r.nCheck ? 0 : 1;
    UpdateControl(TRUE);
    NotifyParent(MSG_BUTTON_CHECK, (WPARAM)row, (LPARAM)r.nCheck);
    return TRUE;
  }
  // Remembered for OnLButtonUp, which reports a click just when the release falls on the same row.
  m_nDownRow = row;
  m_nSelectRow = row;
  UpdateControl(TRUE);
  NotifyParent(MSG_BUTTON_DOWN, (WPARAM)row, (LPARAM)ColumnAtPoint(point));
  return TRUE;
}

BOOL CDuiGridCtrl::OnLButtonUp(UINT, CPoint point) {
  int row = RowAtPoint(point);
  int down = m_nDownRow;
  // Cleared before the checks, so that a press is used up by its release even when that falls on
  // another row or outside.
  m_nDownRow = -1;
  if (row < 0 || row != down) return FALSE;
  NotifyParent(MSG_BUTTON_UP, (WPARAM)row, (LPARAM)ColumnAtPoint(point));
  return TRUE;
}

BOOL CDuiGridCtrl::OnLButtonDblClk(UINT, CPoint point) {
  int row = RowAtPoint(point);
  if (row < 0) return FALSE;
  // The second of two quick clicks arrives as a double click, so it is handled as another press;
  // the box then flips twice and ends as it began.
  if (m_vecRow[row]->nCheck >= 0 && GetCheckRect(row).PtInRect(point)) return OnLButtonDown(0, point);
  NotifyParent(MSG_BUTTON_DBLCLK, (WPARAM)row, (LPARAM)ColumnAtPoint(point));
  return TRUE;
}

BOOL CDuiGridCtrl::OnScroll(BOOL bVertical, UINT nFlags, CPoint) {
  if (!bVertical) return FALSE;
  // One notch moves one row, down when nFlags is set. At either end the result is FALSE, since the
  // offset did not change.
  return ScrollRows(nFlags ? 1 : -1);
}

LRESULT CDuiGridCtrl::OnControlMessage(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_pVScroll && uID == m_pVScroll->GetID() && uID != m_uID) {
    if (msg == MSG_SCROLL_CHANGE && (int)wParam != m_nScrollPos) {
      // Set directly and not through SetScrollPos, because the bar already stands at this position
      // and need not be told. The value is clamped all the same.
      m_nScrollPos = std::max(0, std::min((int)wParam, GetMaxScrollPos()));
      m_nTipRow = m_nTipColumn = -1;
      LayoutRowControls();
      UpdateControl(TRUE);
    }
    return 0;
  }
  if (uID != m_uID) {
    // An embedded control's event: its row is the row under the mouse for the handler.
    int row = RowOfControl(uID);
    if (row >= 0) m_nHoverRow = row;
  }
  return CDuiPanel::OnControlMessage(uID, msg, wParam, lParam);
}

// ---- drawing

void CDuiGridCtrl::DrawRowUnderlay(Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow) {
  if (g_gridHooks && g_gridHooks->pfDrawRowUnderlay) g_gridHooks->pfDrawRowUnderlay(*this, g, row, rcRow);
}

int CDuiGridCtrl::DrawRowImage(Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow, int imageLeft) {
  int contentLeft = imageLeft;
  // A program hook may draw the image in place of the grid. When it returns true, the built-in
  // drawing is skipped and contentLeft as the hook left it is used.
  if (g_gridHooks && g_gridHooks->pfDrawRowImage &&
      g_gridHooks->pfDrawRowImage(*this, g, row, rcRow, imageLeft, contentLeft))
    return contentLeft;
  if (row.pImage) {
    int w = (int)row.pImage->GetWidth();
    int h = (int)row.pImage->GetHeight();
    // Images taller than half the row are centred, one pixel low; smaller ones sit 3 below the top
    // unless the grid aligns to the middle. In a row of 40, an image of 24 starts at 9 and one of
    // 16 at 3.
    int top = (h * 2 > m_nRowHeight || m_uVAlignment == VAlign_Middle) ? rcRow.top + (m_nRowHeight - h) / 2 + 1
                                                                       : rcRow.top + 3;
    g.DrawImage(row.pImage, Gdiplus::Rect(imageLeft, top, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
    contentLeft = imageLeft + w + 3;
  } else if (row.nImageIndex >= 0 && m_pImage) {
    CSize frame = m_sizeImage;
    int top = rcRow.top + (m_nRowHeight - frame.cy) / 2;
    DrawImageFrame(g, m_pImage, Gdiplus::Rect(imageLeft, top, frame.cx, frame.cy), row.nImageIndex, m_nImagePicCount);
    contentLeft = imageLeft + frame.cx + 3;
  }
  return contentLeft;
}

void CDuiGridCtrl::DrawHeader(Gdiplus::Graphics& g) {
  if (m_nHeaderHeight <= 0) return;
  for (const GridColumn& c : m_vecColumn) {
    CRect rc(m_rc.left + c.nLeft, m_rc.top, m_rc.left + c.nRight, m_rc.top + m_nHeaderHeight);
    // A column colour or alignment of zero falls back to the grid's header setting.
    DuiWidget::DrawWidgetText(g, c.strTitle, rc, m_strFont, m_nFontWidth, m_fontStyle,
                              c.clrText ? c.clrText : m_clrHeader, c.uAlignment ? c.uAlignment : m_uHeaderAlignment,
                              m_uHeaderVAlignment);
  }
  if (m_clrSeparator >> 24) {
    Gdiplus::Pen pen(m_clrSeparator);
    g.DrawLine(&pen, (int)m_rc.left, (int)m_rc.top + m_nHeaderHeight - 1, (int)m_rc.right,
               (int)m_rc.top + m_nHeaderHeight - 1);
  }
}

// Paints from back to front: hook underlay, row colour, hover tint, check box, images, cell texts
// and the separator. Changing the order would let a fill cover what was drawn before it.
void CDuiGridCtrl::DrawRow(Gdiplus::Graphics& g, int index, const CRect& rcRow) {
  const GridRow& row = *m_vecRow[index];
  DrawRowUnderlay(g, row, rcRow);
  if (row.clrBack >> 24) {
    Gdiplus::SolidBrush back(row.clrBack);
    g.FillRectangle(&back, ToGdi(rcRow));
  }
  if (index == m_nHoverRow || index == m_nSelectRow) {
    // The alpha comes from m_nBkTransparent and any alpha in the colour is dropped: 255 hides the
    // row colour beneath, 128 blends about half and 0 shows no highlight.
    Gdiplus::ARGB color = ((Gdiplus::ARGB)m_nBkTransparent << 24) | (m_clrRowHover & 0x00FFFFFF);
    Gdiplus::SolidBrush hover(color);
    g.FillRectangle(&hover, ToGdi(rcRow));
  }
  int imageLeft = rcRow.left;
  if (row.nCheck >= 0) {
    CRect rcCheck = GetCheckRect(index);
    Gdiplus::SolidBrush white(0xFFFFFFFF);
    g.FillRectangle(&white, ToGdi(rcCheck));
    Gdiplus::Pen frame(0xFF808080);
    g.DrawRectangle(&frame, rcCheck.left, rcCheck.top, rcCheck.Width() - 1, rcCheck.Height() - 1);
    if (row.nCheck > 0) {
      Gdiplus::Pen tick(m_clrPush, 2.0f);
      Gdiplus::Point pts[3] = {Gdiplus::Point(rcCheck.left + 3, rcCheck.top + 7),
                               Gdiplus::Point(rcCheck.left + 6, rcCheck.top + 11),
                               Gdiplus::Point(rcCheck.left + 12, rcCheck.top + 3)};
      g.DrawLines(&tick, pts, 3);
    }
    // Leaves 21 pixels for the check box and its margins, so the row image starts to its right.
    imageLeft = rcRow.left + kCheckAreaWidth + 3;
  }
  int contentLeft = DrawRowImage(g, row, rcRow, imageLeft);
  // A set left-pos overrides the position after the image, so that texts line up in rows with and
  // without images.
  if (m_nLeftPos != 0) contentLeft = rcRow.left + m_nLeftPos;
  int contentRight = rcRow.right;
  if (row.pRightImage) {
    int w = (int)row.pRightImage->GetWidth();
    int h = (int)row.pRightImage->GetHeight();
    g.DrawImage(row.pRightImage, Gdiplus::Rect(rcRow.right - w - 3, rcRow.top + (m_nRowHeight - h) / 2, w, h), 0, 0, w,
                h, Gdiplus::UnitPixel);
    // An image 16 wide starts 19 before the right edge and the cells end at 22, which leaves a gap
    // of 3 on both sides.
    contentRight = rcRow.right - w - 6;
  } else if (row.nRightImageIndex >= 0 && m_pImage) {
    CSize frame = m_sizeImage;
    DrawImageFrame(
        g, m_pImage,
        Gdiplus::Rect(rcRow.right - frame.cx - 3, rcRow.top + (m_nRowHeight - frame.cy) / 2, frame.cx, frame.cy),
        row.nRightImageIndex, m_nImagePicCount);
    contentRight = rcRow.right - frame.cx - 6;
  }
  for (size_t c = 0; c < row.vecItems.size() && c < m_vecColumn.size(); c++) {
    const GridItem& item = row.vecItems[c];
    CRect cell(m_rc.left + m_vecColumn[c].nLeft, rcRow.top, m_rc.left + m_vecColumn[c].nRight, rcRow.bottom);
    // Just the first column makes way for the check box and row image, while all columns are cut
    // at the right image. A cell with no width left is skipped.
    if (c == 0) cell.left = std::max((int)cell.left, contentLeft);
    cell.right = std::min((int)cell.right, contentRight);
    if (cell.Width() <= 0) continue;
    Gdiplus::Bitmap* image = item.pImage;
    if (image) {
      int w = (int)image->GetWidth();
      int h = (int)image->GetHeight();
      g.DrawImage(image, Gdiplus::Rect(cell.left, cell.top + (cell.Height() - h) / 2, w, h), 0, 0, w, h,
                  Gdiplus::UnitPixel);
      cell.left += w + 3;
    } else if (item.nImageIndex >= 0 && m_pImage) {
      CSize frame = m_sizeImage;
      DrawImageFrame(g, m_pImage,
                     Gdiplus::Rect(cell.left, cell.top + (cell.Height() - frame.cy) / 2, frame.cx, frame.cy),
                     item.nImageIndex, m_nImagePicCount);
      cell.left += frame.cx + 3;
    }
    if (item.strTitle.IsEmpty() && item.strContent.IsEmpty()) continue;
    UINT align = m_vecColumn[c].uAlignment;
    // The first colour that applies wins: the item's own, then the title colour for title-font
    // items, then the row's, then the grid's. Zero counts as not set.
    Gdiplus::ARGB titleColor = item.clrText         ? item.clrText
                               : item.bUseTitleFont ? m_clrTitle
                               : row.clrText        ? row.clrText
                                                    : m_clrText;
    const CString& face = item.bUseTitleFont ? m_strTitleFont : m_strFont;
    int size = item.bUseTitleFont ? m_nTitleFontSize : m_nFontWidth;
    int style = item.bUseTitleFont ? m_nTitleFontStyle : m_fontStyle;
    // A title without content has the whole cell, and there top alignment is treated as middle.
    if (item.strContent.IsEmpty()) {
      DuiWidget::DrawWidgetText(g, item.strTitle, cell, face, size, style, titleColor, align,
                                m_uVAlignment == VAlign_Top ? (UINT)VAlign_Middle : m_uVAlignment);
    } else {
      // With content, the cell is halved: in a row of 40 the title sits at the bottom of the upper
      // 20 and the content at the top of the lower 20, so the two lines meet in the middle.
      CRect top(cell.left, cell.top, cell.right, cell.top + cell.Height() / 2);
      CRect bottom(cell.left, top.bottom, cell.right, cell.bottom);
      DuiWidget::DrawWidgetText(g, item.strTitle, top, face, size, style, titleColor, align, VAlign_Bottom);
      DuiWidget::DrawWidgetText(g, item.strContent, bottom, m_strFont, m_nFontWidth, m_fontStyle,
                                row.clrText ? row.clrText : m_clrText, align, VAlign_Top);
    }
  }
  if (m_clrSeparator >> 24) {
    Gdiplus::Pen pen(m_clrSeparator);
    g.DrawLine(&pen, (int)rcRow.left, (int)rcRow.bottom - 1, (int)rcRow.right, (int)rcRow.bottom - 1);
  }
}

void CDuiGridCtrl::Draw(HDC hDC, CRect rcUpdate) {
  CDuiPanel::Draw(hDC, rcUpdate);
  {
    // The header is drawn before the clip is set, since the clip would cut it off. The braces end
    // this Graphics before the device context is changed.
    Gdiplus::Graphics g(hDC);
    DrawHeader(g);
  }
  CRect body = GetBodyRect();
  CRect clip;
  if (!clip.IntersectRect(body, rcUpdate)) return;
  // The clip is set on the device context, so that GDI text and GDI+ drawing both keep out of
  // the header.
  int saved = SaveDC(hDC);
  IntersectClipRect(hDC, clip.left, clip.top, clip.right, clip.bottom);
  {
    // Created after the clip, because a Graphics made from a device context takes over the clip
    // set at that time.
    Gdiplus::Graphics g(hDC);
    int first = GetFirstVisibleRow();
    int count = GetVisibleRowCount();
    // An empty grid gives first as -1, and the test on i then ends the loop at once.
    for (int i = first; i >= 0 && i < first + count; i++) {
      CRect rcRow = GetRowRect(i);
      if (rcRow.bottom <= clip.top || rcRow.top >= clip.bottom) continue;
      DrawRow(g, i, rcRow);
    }
  }
  RestoreDC(hDC, saved);
}

// Draws the grid, then the embedded controls over their rows, then the scroll bar. It goes through
// the visible rows and not the whole child list, so controls far out of view cost nothing here.
void CDuiGridCtrl::DrawControl(HDC hDC, CRect rcUpdate) {
  if (!GetVisible() || IsHidden()) return;
  CRect area;
  if (!area.IntersectRect(m_rc, rcUpdate)) return;
  Draw(hDC, rcUpdate);
  CRect body = GetBodyRect();
  CRect clip;
  if (clip.IntersectRect(body, rcUpdate)) {
    // Embedded controls of a partly visible row are cut at the header and the grid's bottom.
    int saved = SaveDC(hDC);
    IntersectClipRect(hDC, clip.left, clip.top, clip.right, clip.bottom);
    int first = GetFirstVisibleRow();
    int count = GetVisibleRowCount();
    for (int i = first; i >= 0 && i < first + count; i++)
      for (GridItem& item : m_vecRow[i]->vecItems)
        for (CControlBase* c : item.vecControl)
          if (c->GetVisible() && !c->IsHidden()) c->DrawControl(hDC, clip);
    RestoreDC(hDC, saved);
  }
  // Drawn after the clip is restored, because the bar lies beside the body and would be cut away
  // by it.
  if (m_pVScroll && m_pVScroll->GetVisible()) m_pVScroll->DrawControl(hDC, rcUpdate);
}
