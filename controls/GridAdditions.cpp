// The program's additions to every toolkit grid: the row record of GridRowFields, its nine
// setters, the progress band under each visible row and the row icon drawn at 48 x 48. The
// toolkit calls the hooks on the UI thread while it draws or fills a grid.
#include <algorithm>

#include "controls/ControlClassRegistration.h"
#include "controls/GridRowFields.h"
#include "platform/toolkit/DuiSystem.h"

namespace {

constexpr Gdiplus::ARGB kProgressBandColor = 0x3200FF00;  // green at alpha 50: the row stays readable
constexpr int kRowIconSize = 48;

GridRowData* CreateRowFields(CDuiGridCtrl&, GridRow&) { return new GridRowFields; }

// The band spans percent of the grid's width less the scroll bar's, from the row's left edge.
void DrawProgressBand(CDuiGridCtrl& grid, Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow) {
  const GridRowFields* fields = FindGridRowFields(row);
  if (!fields || fields->progressPercent <= 0) return;
  int visibleWidth = std::max(0, (int)grid.GetRect().Width() - grid.GetGridScrollWidth());
  int width = std::min(100, fields->progressPercent) * visibleWidth / 100;
  if (width <= 0) return;
  Gdiplus::SolidBrush band(kProgressBandColor);
  g.FillRectangle(&band, (int)rcRow.left, (int)rcRow.top, width, grid.GetRowHeight());
}

// A row's own image (the package icon) is scaled to 48 x 48 whatever its size; the first
// column's content starts after the image's own width, as the toolkit places it.
BOOL DrawRowIcon(CDuiGridCtrl& grid, Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow, int imageLeft,
                 int& contentLeft) {
  if (!row.pImage) return FALSE;
  int width = (int)row.pImage->GetWidth();
  int height = (int)row.pImage->GetHeight();
  int rowHeight = grid.GetRowHeight();
  int top = (height * 2 > rowHeight || grid.GetRowVAlign() == VAlign_Middle)
                ? (int)rcRow.top + (rowHeight - kRowIconSize) / 2 + 1
                : (int)rcRow.top + 3;
  // Edge pixels are sampled from the image itself, not faded into the transparent outside.
  Gdiplus::ImageAttributes edges;
  edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  g.DrawImage(row.pImage, Gdiplus::Rect(imageLeft, top, kRowIconSize, kRowIconSize), 0, 0, width, height,
              Gdiplus::UnitPixel, &edges);
  contentLeft = imageLeft + width + 3;
  return TRUE;
}

const GridProgramHooks kGridAdditionHooks = {&CreateRowFields, &DrawProgressBand, &DrawRowIcon};

// The row's record for a setter; FALSE and a log line for a row that does not exist.
template <class T>
BOOL SetRowField(CDuiGridCtrl& grid, int row, T GridRowFields::*field, const T& value, const wchar_t* setter) {
  GridRow* record = grid.GetRowRecord(row);
  GridRowFields* fields = GetGridRowFields(record);
  if (!fields) {
    if (!record)
      DuiLogEvent(LOG_LEVEL_WARNING, L"gridctrl %s: %s: row %d out of range (%d rows)", grid.GetName(), setter, row,
                  grid.GetRowCount());
    else
      DuiLogEvent(LOG_LEVEL_WARNING, L"gridctrl %s: %s: row %d carries another record", grid.GetName(), setter, row);
    return FALSE;
  }
  fields->*field = value;
  return TRUE;
}

}  // namespace

const GridProgramHooks& GetGridAdditionHooks() { return kGridAdditionHooks; }

GridRowFields* GetGridRowFields(GridRow* row) {
  if (!row) return nullptr;
  if (!row->pProgramData) row->pProgramData.reset(new GridRowFields);
  return dynamic_cast<GridRowFields*>(row->pProgramData.get());
}

const GridRowFields* FindGridRowFields(const GridRow& row) {
  return dynamic_cast<const GridRowFields*>(row.pProgramData.get());
}

BOOL CDuiGridCtrl::SetRowUrl(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::downloadUrl, text, L"SetRowUrl");
}
BOOL CDuiGridCtrl::SetRowIconPath(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::iconPath, text, L"SetRowIconPath");
}
BOOL CDuiGridCtrl::SetRowSizeText(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::sizeText, text, L"SetRowSizeText");
}
BOOL CDuiGridCtrl::SetRowScoreText(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::scoreText, text, L"SetRowScoreText");
}
BOOL CDuiGridCtrl::SetRowDescription(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::description, text, L"SetRowDescription");
}
BOOL CDuiGridCtrl::SetRowScoreImage(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::scoreImagePath, text, L"SetRowScoreImage");
}
BOOL CDuiGridCtrl::SetRowSoftId(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::softIdText, text, L"SetRowSoftId");
}
BOOL CDuiGridCtrl::SetRowValue(int value, int row) {
  return SetRowField(*this, row, &GridRowFields::packageKey, value, L"SetRowValue");
}
BOOL CDuiGridCtrl::SetRowTaskId(int value, int row) {
  return SetRowField(*this, row, &GridRowFields::taskId, value, L"SetRowTaskId");
}
