// CDuiGridCtrl ("gridctrl"): a grid of rows and cells with a column header, check boxes, row
// images, controls embedded in cells (placed by their own "pos" inside the cell), vertical
// scrolling and tooltips for cut-off texts. The program adds per-row fields and drawing through
// GridRowData and the program hooks below.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/toolkit/DuiPanel.h"

class CDuiGridCtrl;
class CDuiScroll;

// One column: title, width in pixels (0 or less: what is left), colour and alignment.
struct GridColumn {
  CString strTitle;
  int nWidth = 0;
  Gdiplus::ARGB clrText = 0;  // 0: the grid's header colour
  UINT uAlignment = Align_Center;
  int nLeft = 0;  // offsets from the grid's left edge, set by the layout
  int nRight = 0;
};

// One cell: a title line, an optional content line under it, an image and embedded controls.
struct GridItem {
  CString strTitle;
  CString strContent;
  BOOL bUseTitleFont = FALSE;
  int nImageIndex = -1;                   // frame of the grid's image list, -1 none
  Gdiplus::Bitmap* pImage = nullptr;      // the cell's own image (owned by the grid's image cache)
  Gdiplus::ARGB clrText = 0;              // 0: the grid's text colour
  std::vector<CControlBase*> vecControl;  // children of the grid, in the order added
};

// What the program keeps with each row; deleted with the row.
struct GridRowData {
  virtual ~GridRowData() = default;
};

// One row of the grid.
struct GridRow {
  CString strId;
  int nCheck = -1;                    // -1: no check box, 0 unchecked, 1 checked
  int nImageIndex = -1;               // frame of the grid's image list, -1 none
  Gdiplus::Bitmap* pImage = nullptr;  // the row's own image (owned by the grid's image cache)
  CString strImage;
  int nRightImageIndex = -1;
  Gdiplus::Bitmap* pRightImage = nullptr;
  CString strRightImage;
  Gdiplus::ARGB clrText = 0;                  // 0: the grid's text colour
  Gdiplus::ARGB clrBack = 0;                  // 0: none
  std::vector<GridItem> vecItems;             // one per column at most, created on demand
  std::unique_ptr<GridRowData> pProgramData;  // the program's fields of the row (may be null)
};

// The program's additions to every grid, set once before grids are made (not owned).
struct GridProgramHooks {
  // Makes the program's record for a new row; null leaves the row without one.
  GridRowData* (*pfCreateRowData)(CDuiGridCtrl& grid, GridRow& row) = nullptr;
  // Drawn first for every visible row, before its check box, images and cells. rcRow: the row's
  // full rectangle in dialog coordinates (grid left to the scroll bar's left).
  void (*pfDrawRowUnderlay)(CDuiGridCtrl& grid, Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow) = nullptr;
  // Draws the row's own image and returns TRUE, with contentLeft set to where the first column's
  // content starts; FALSE lets the grid draw the image itself.
  BOOL (*pfDrawRowImage)
  (CDuiGridCtrl& grid, Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow, int imageLeft,
   int& contentLeft) = nullptr;
};

class CDuiGridCtrl : public CDuiPanel {
  DUI_DECLARE_CONTROL_CLASS(CDuiGridCtrl, L"gridctrl")
 public:
  CDuiGridCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiGridCtrl() override;

  static void SetProgramHooks(const GridProgramHooks* hooks);
  static const GridProgramHooks* GetProgramHooks();

  // "row-height", "header-height", "left-pos", "scroll-width", "valign", "bk-transparent",
  // "grid-tip", "font-title", "title-size", "crheader", "crtitle", "crtext", "crhover",
  // "crpush", "crsep", "crrowhover"; "image" with "img-count" is the image list.
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Attributes, then "columns"/"column" and "rows"/"row"/"item" elements.
  BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE) override;
  BOOL IsOwnElement(const CString& tag) const override {
    return tag == L"columns" || tag == L"column" || tag == L"rows" || tag == L"row";
  }

  // ---- columns
  int InsertColumn(int index, const CString& title, int width = 0, Gdiplus::ARGB color = 0, UINT align = Align_Center);
  int GetColumnCount() const { return (int)m_vecColumn.size(); }
  // The cell's rectangle (dialog coordinates, at the current scroll position); empty when out
  // of range.
  CRect GetCellRect(int row, int column) const;
  CRect GetRowRect(int row) const;

  // ---- rows
  // index -1 appends; colours 0 mean the grid's own; check -1 means no check box. Returns the
  // new row's index.
  int InsertRow(int index, const CString& id, int imageIndex = -1, Gdiplus::ARGB textColor = 0,
                const CString& imagePath = L"", int rightImageIndex = -1, const CString& rightImagePath = L"",
                int check = -1, Gdiplus::ARGB backColor = 0);
  // FALSE for a row or column out of range; missing cells up to the column are created.
  BOOL SetSubItem(int row, int column, const CString& title, const CString& content = L"", BOOL useTitleFont = FALSE,
                  int imageIndex = -1, Gdiplus::ARGB textColor = 0, const CString& imagePath = L"");
  // The control becomes a child of the grid inside the cell; FALSE (and the control deleted)
  // for a row or column out of range or a null control.
  BOOL SetSubItemControl(int row, int column, CControlBase* control);
  CControlBase* GetSubItemControl(int row, int column, int index) const;
  BOOL DeleteRow(int row);
  void DeleteAllRows();
  int GetRowCount() const { return (int)m_vecRow.size(); }
  GridRow* GetRowRecord(int row) const;
  GridRow* GetRowById(const CString& id) const;
  int GetRowIndexById(const CString& id) const;
  GridItem* GetItemRecord(int row, int column) const;
  // The program's record of a row (GridProgramHooks::pfCreateRowData made it); null for a row
  // out of range or without one.
  template <class T>
  T* GetRowData(int row) const {
    GridRow* r = GetRowRecord(row);
    return r ? static_cast<T*>(r->pProgramData.get()) : nullptr;
  }

  // The program's row fields. Declared here so that pages call them on the grid; defined by
  // the program's grid additions (controls/), which own the record behind pProgramData. An
  // index at or past the row count changes nothing: FALSE and a log line.
  BOOL SetRowUrl(CString text, int row);
  BOOL SetRowIconPath(CString text, int row);
  BOOL SetRowSizeText(CString text, int row);
  BOOL SetRowScoreText(CString text, int row);
  BOOL SetRowDescription(CString text, int row);
  BOOL SetRowScoreImage(CString text, int row);
  BOOL SetRowSoftId(CString text, int row);
  BOOL SetRowValue(int value, int row);
  BOOL SetRowTaskId(int value, int row);
  // The row under the mouse: -1 over no row, 0 in an empty grid.
  int GetHotRow() const;
  int GetSelectedRow() const { return m_nSelectRow; }
  BOOL SetRowCheck(int row, int check);
  int GetRowCheck(int row) const;

  // ---- scrolling (pixels from the first row's top)
  int GetScrollPos() const { return m_nScrollPos; }
  int GetMaxScrollPos() const;
  BOOL SetScrollPos(int pos);
  BOOL ScrollRows(int rows);
  BOOL EnsureVisible(int row);
  // The first row at least partly in view (-1 without rows) and the number in view.
  int GetFirstVisibleRow() const;
  int GetVisibleRowCount() const;

  // ---- layout values the program's drawing needs
  int GetRowHeight() const { return m_nRowHeight; }
  int GetHeaderHeight() const { return m_nHeaderHeight; }
  int GetGridScrollWidth() const { return m_nScrollWidth; }  // kept whether or not the bar shows
  int GetLeftPos() const { return m_nLeftPos; }
  UINT GetRowVAlign() const { return m_uVAlignment; }
  // The rows' area: below the header, left of the scroll bar's width.
  CRect GetBodyRect() const;
  // The row image loaded from a path (cached per grid); null when it cannot be loaded.
  Gdiplus::Bitmap* LoadGridImage(const CString& path);

  // ---- control interface
  void SetControlRect(CRect rc) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  void DrawControl(HDC hDC, CRect rcUpdate) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDblClk(UINT nFlags, CPoint point) override;
  BOOL OnMouseLeave() override;
  BOOL OnScroll(BOOL bVertical, UINT nFlags, CPoint point) override;
  BOOL CheckHoverChange(CPoint point) override;
  CControlBase* HitTestControl(CPoint point) override;
  LRESULT OnControlMessage(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The per-row drawing steps; the base calls the program hooks.
  virtual void DrawRowUnderlay(Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow);
  // Returns where the first column's content starts.
  virtual int DrawRowImage(Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow, int imageLeft);
  void DrawRow(Gdiplus::Graphics& g, int index, const CRect& rcRow);
  void DrawHeader(Gdiplus::Graphics& g);
  // Places the embedded controls of every row; those of rows out of view are hidden.
  void LayoutRowControls();
  void UpdateScrollBar();
  int RowAtPoint(CPoint point) const;
  int ColumnAtPoint(CPoint point) const;
  int RowOfControl(UINT controlId) const;
  CRect GetCheckRect(int row) const;
  void SetHotRow(int row);
  void UpdateGridTip(CPoint point);
  void DeleteItemControls(GridItem& item);
  void DestroyChild(CControlBase* control);
  void LayoutColumns();
  CString m_strPrevTip;

  std::vector<GridColumn> m_vecColumn;
  std::vector<std::unique_ptr<GridRow>> m_vecRow;
  std::map<CString, std::unique_ptr<Gdiplus::Bitmap>> m_mapImage;  // row and cell images by path
  CDuiScroll* m_pVScroll = nullptr;                                // owned, outside the child list

  CString m_strTitleFont;
  int m_nTitleFontSize = 12;
  int m_nTitleFontStyle = Gdiplus::FontStyleBold;
  UINT m_uHeaderAlignment = Align_Center;
  UINT m_uHeaderVAlignment = VAlign_Middle;
  Gdiplus::ARGB m_clrHeader = 0xFF202020;
  Gdiplus::ARGB m_clrTitle = 0xFF202020;
  Gdiplus::ARGB m_clrHover = 0xFF800000;
  Gdiplus::ARGB m_clrPush = 0xFF0070EB;
  Gdiplus::ARGB m_clrSeparator = 0;
  Gdiplus::ARGB m_clrRowHover = 0x808080;
  int m_nRowHeight = 50;
  int m_nHeaderHeight = 0;
  int m_nLeftPos = 0;
  int m_nBkTransparent = 30;
  BOOL m_bGridTip = TRUE;

  int m_nHoverRow = -1;
  int m_nDownRow = -1;
  int m_nSelectRow = -1;
  int m_nScrollPos = 0;
  int m_nTipRow = -1;
  int m_nTipColumn = -1;
};
