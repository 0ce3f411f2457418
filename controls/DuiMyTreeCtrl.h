// CDuiMyTreeCtrl ("mytreectrl"): the program's tree-list. A vertical list of rows, each a node of
// a tree divided into cells by the control's columns; top-level rows and deeper rows have heights
// of their own. Rows show a toggle, a translucent progress fill, a check box, a 48 x 48 icon, an
// image at their right end and their cells (texts, links, images, collapse images and embedded
// controls). Everything runs on the UI thread.
//
// Node records are handed out by pointer; a pointer stays valid until the next insertion or
// deletion of a node. Records move when rows are inserted or deleted, so their images are shared
// (std::shared_ptr): an image lives while any record refers to it. Controls embedded in cells are
// children of the tree and owned by it; a cell only lists them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/TreePainter.h"
#include "platform/toolkit/DuiPanel.h"

class CDuiScroll;

// One cell: its texts, image, link, collapse image and embedded controls.
struct TreeSubItem {
  CRect rect;           // left and right from the column, top and bottom from the row (control coordinates)
  CString title;        // first text line, or the only one
  CString content;      // second text line; empty: a single-line cell
  int imageIndex = -1;  // frame of the tree's image strip, -1 none
  std::shared_ptr<Gdiplus::Bitmap> image;  // the cell's own image (a strip of imageCount frames)
  int imageWidth = 0;                      // frame size of the own image or of the strip
  int imageHeight = 0;
  int imageCount = 0;           // frames of the own image (collapse cells)
  Gdiplus::ARGB textColor = 0;  // 0: none
  CString link;                 // drawn in place of the title when not empty
  CString linkAction;           // toolkit action queued when the cell is pressed
  BOOL titleTruncated = FALSE;  // set by drawing: the text did not fit
  BOOL contentTruncated = FALSE;
  BOOL titleFont = FALSE;               // drawn in the title font and the title colour
  BOOL collapseCell = FALSE;            // shows a collapse image; a release on it collapses or expands the node
  std::vector<CControlBase*> controls;  // in the order embedded; owned by the tree
};

// One row.
struct MyTreeNode {
  int parentHandle = 0;                    // 0: a top-level node
  int handle = 0;                          // 1 and up, never reused
  CRect rcRow;                             // control coordinates before scrolling; set by the layout pass
  CString id;                              // matched exactly by FindNodeById and GetNodeById
  int check = -1;                          // -1 no check box, 0 unchecked, 1 checked
  CRect rcCheck;                           // set by the layout pass when the row shows a check box
  int imageIndex = -1;                     // frame of the tree's image strip drawn as the icon, -1 none
  std::shared_ptr<Gdiplus::Bitmap> image;  // own icon, drawn 48 x 48
  int imageWidth = 0;                      // its full size (or the strip's frame size)
  int imageHeight = 0;
  int rightImageIndex = -1;
  std::shared_ptr<Gdiplus::Bitmap> rightImage;
  int rightImageWidth = 0;
  int rightImageHeight = 0;
  BOOL hasTextColor = FALSE;
  Gdiplus::ARGB textColor = 0;
  BOOL hasBackColor = FALSE;  // kept, not drawn
  Gdiplus::ARGB backColor = 0;
  int hotColumn = -1;  // column under the mouse in this row
  BOOL collapsed = FALSE;
  BOOL hidden = FALSE;  // inside a collapsed ancestor; set by the layout pass
  // The page's values; the tree draws only the progress percent.
  int value = 0;
  CString iconPath;
  CString sizeText;
  CString scoreText;
  CString description;
  CString scoreImagePath;
  CString softId;
  CString downloadUrl;
  int progressPercent = 0;  // 0..100, the row's progress fill; pages write it directly
  CString rowId;
  int taskId = 0;                  // download task handle
  std::vector<TreeSubItem> cells;  // index = column, made on demand
};

struct TreeColumn {
  CRect rect;
  CString title;                     // kept; the tree draws no header
  Gdiplus::ARGB color = 0xFF000000;  // kept
  int width = -1;                    // -1: the rest of the control's width
};

class CDuiMyTreeCtrl : public CDuiPanel {
  DUI_DECLARE_CONTROL_CLASS(CDuiMyTreeCtrl, L"mytreectrl")
 public:
  CDuiMyTreeCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiMyTreeCtrl() override;
  const wchar_t* GetBaseClassTag() const override { return L"div"; }
  // The panel's attributes first, then the tree's own; E_FAIL for unknown names.
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Attributes and controls (the panel's loader), then the "column" and "node" children.
  BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE) override;

  // ---- structure and queries (unknown handles give 0, -1, FALSE or null)
  int GetNodeCount() const { return (int)m_nodes.size(); }
  int GetNodeRow(int handle) const;
  MyTreeNode* GetNode(int handle);
  MyTreeNode* GetNodeByRow(int row);
  TreeSubItem* GetSubItem(int handle, int column);
  int GetNodeLevel(int handle) const;
  int GetParentNode(int handle) const;
  BOOL HasChildren(int handle) const;
  int GetChildCount(int handle) const;
  int GetFirstChild(int handle) const;
  int GetNextSibling(int handle) const;
  int GetPrevSibling(int handle) const;
  int GetLastDescendantRow(int handle) const;
  int FindNodeById(const CString& id) const;
  MyTreeNode* GetNodeById(const CString& id);
  // The row under the mouse, -1 over no row; 0 when the tree has no rows.
  int GetHotRow() const;
  int GetNodeCheck(int handle) const;
  int GetColumnCount() const { return (int)m_columns.size(); }
  const TreeColumn* GetColumn(int index) const;

  // ---- changing nodes
  // Builds a node and places it after the whole subtree of its parent (at the end for a
  // top-level node); a non-empty title goes into cell 0. Returns the new handle.
  int InsertNode(int parentHandle, CString id, CString title, BOOL collapsed, int imageIndex, Gdiplus::ARGB textColor,
                 CString imagePath, int rightImageIndex, CString rightImagePath, int check, Gdiplus::ARGB backColor);
  // Gives the record the next handle and places it as InsertNode does. Controls listed in the
  // record's cells are not taken over (they belong to the node they were embedded in).
  int AddNodeRecord(int parentHandle, MyTreeNode node);
  // Deletes the node and the controls embedded in it; its descendants stay.
  BOOL DeleteNode(int handle);
  void DeleteAllNodes();
  void SetNodeTextColor(int handle, Gdiplus::ARGB color);
  void SetNodeBackColor(int handle, Gdiplus::ARGB color);
  void SetNodeCheck(int handle, int check);
  void ToggleNode(int handle);
  void ExpandNode(int handle, BOOL expand);
  BOOL EnsureNodeVisible(int handle);

  // ---- cells and columns
  // index < 0 or past the end appends.
  BOOL InsertColumn(int index, CString title, int width, Gdiplus::ARGB color);
  // FALSE for an unknown handle or a column out of range; missing cells up to the column are
  // made. Neither lays out nor redraws.
  BOOL SetSubItem(int handle, int column, CString title, CString content, BOOL titleFont, int imageIndex,
                  Gdiplus::ARGB textColor, CString imagePath);
  BOOL SetSubItemLink(int handle, int column, CString link, CString linkAction, int imageIndex, Gdiplus::ARGB textColor,
                      CString imagePath);
  BOOL SetSubItemCollapse(int handle, int column, CString imagePath, int imageCount);
  void SetSubItemRecord(int handle, int column, const TreeSubItem& item);
  // The tree takes the control as a child, hidden until drawing places it. FALSE (the control
  // not taken) for an unknown handle or a column out of range; a null control: TRUE.
  BOOL SetSubItemControl(int handle, int column, CControlBase* control);
  // Takes the control out of every cell, then removes and deletes it.
  BOOL RemoveChild(CControlBase* control);
  // The first child matching the id or name, out of every cell, removed and deleted.
  void RemoveChildByIdOrName(UINT id, const CString& name);

  // ---- the page's row values (value, row); a row out of range is refused and logged
  void SetNodeUrl(CString text, int row);
  void SetNodeRowId(CString text, int row);
  void SetNodeIconPath(CString text, int row);
  void SetNodeSizeText(CString text, int row);
  void SetNodeScoreText(CString text, int row);
  void SetNodeDescription(CString text, int row);
  void SetNodeScoreImage(CString text, int row);
  void SetNodeSoftId(CString text, int row);
  void SetRowTaskId(int value, int row);
  void SetRowValue(int value, int row);

  // ---- skin description
  HRESULT SetSeparatorImage(const CString& value, BOOL loading);
  HRESULT SetCheckImage(const CString& value, BOOL loading);
  HRESULT SetCollapseImage(const CString& value, BOOL loading);
  HRESULT SetToggleImage(const CString& value, BOOL loading);
  HRESULT SetTitleFontByName(const CString& value, BOOL loading);
  // The "node" children of element, recursively, under parentHandle.
  BOOL LoadNode(int parentHandle, pugi::xml_node element);

  // ---- layout
  // Hidden flags, row, check-box and cell rectangles, the visible row count and the scroll bar.
  void LayoutRows();
  // Marks every descendant of the node hidden and hides their embedded controls.
  void HideDescendants(int handle);

  // ---- hit tests (dialog coordinates; FALSE or -1 for a hidden node)
  BOOL PtInRow(CPoint point, const MyTreeNode& node) const;
  BOOL PtInCheckBox(CPoint point, const MyTreeNode& node) const;
  BOOL PtOnToggle(CPoint point, const MyTreeNode& node) const;
  int GetColumnAtPoint(CPoint point, const MyTreeNode& node) const;

  // ---- tooltips of cut-off cells
  void ShowCellTooltip(int handle, int column, const CString& text);
  void HideCellTooltip();

  // ---- what drawing and input leave behind (for the pages and tests)
  int GetDownRow() const { return m_downRow; }
  int GetScrollOffset() const { return m_scrollOffset; }
  int GetFirstDrawnRow() const { return m_firstDrawnRow; }
  int GetVisibleRowCount() const { return m_visibleRowCount; }
  // The sum of the heights of the rows that are not hidden.
  int GetTotalRowsHeight() const;
  CDuiScroll* GetVScrollBar() const { return m_pVScroll; }
  int GetRowHeight(const MyTreeNode& node) const { return node.parentHandle == 0 ? m_topRowHeight : m_rowHeight; }
  // What the skin set.
  BOOL GetShowToggle() const { return m_showToggle; }
  int GetTopRowHeight() const { return m_topRowHeight; }
  int GetChildRowHeight() const { return m_rowHeight; }
  Gdiplus::ARGB GetTextColor() const { return m_clrText; }
  Gdiplus::ARGB GetHoverColor() const { return m_hoverColor; }
  Gdiplus::ARGB GetTitleColor() const { return m_titleColor; }
  CString GetTitleFontFace() const { return m_titleFontFace; }
  int GetTitleFontSize() const { return m_titleFontSize; }
  int GetTitleFontStyle() const { return m_titleFontStyle; }
  BOOL GetKeepDownRow() const { return m_keepDownRow; }
  // Frame sizes of the separator, check-box, collapse and toggle images (0, 0 without one).
  CSize GetSeparatorFrame() const { return FrameOf(m_separatorImage); }
  CSize GetCheckFrame() const { return FrameOf(m_checkImage); }
  CSize GetCollapseFrame() const { return FrameOf(m_collapseImage); }
  CSize GetToggleFrame() const { return FrameOf(m_toggleImage); }
  // The node and column whose tooltip was decided last (0, -1 when forgotten).
  int GetTooltipHandle() const { return m_tipHandle; }
  int GetTooltipColumn() const { return m_tipColumn; }

 protected:
  // ---- toolkit callbacks, in the order of the toolkit's virtual operations
  void Draw(HDC hDC, CRect rcUpdate) override;
  void SetControlRect(CRect rc) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDblClk(UINT nFlags, CPoint point) override;
  BOOL OnScroll(BOOL bVertical, UINT nFlags, CPoint point) override;
  LRESULT OnControlMessage(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // An image of the tree's own (separator, check box, collapse, toggle): a strip of equal frames.
  struct StripImage {
    std::unique_ptr<Gdiplus::Bitmap> image;
    std::unique_ptr<TreeBitmap> blend;  // the same for the system's alpha blend
    int frameWidth = 0;
    int frameHeight = 0;
    bool IsSet() const { return image != nullptr; }
  };
  // Rows by handle and children by parent handle, computed afresh for one layout or drawing.
  struct RowIndex {
    std::unordered_map<int, int> rowOfHandle;
    std::unordered_map<int, std::vector<int>> childRows;  // rows in row order
    int Depth(const std::vector<MyTreeNode>& nodes, int row) const;
    bool HasChildren(int handle) const { return childRows.count(handle) != 0; }
  };
  static CSize FrameOf(const StripImage& strip) { return CSize(strip.frameWidth, strip.frameHeight); }
  RowIndex BuildRowIndex() const;
  void HideDescendants(int handle, const RowIndex& index);
  HRESULT SetStripImage(StripImage& strip, int frames, const CString& value, BOOL loading);
  std::shared_ptr<Gdiplus::Bitmap> LoadSharedImage(const CString& path);
  // The node icon at 48 x 48, made once per image.
  const TreeBitmap* IconAt48(const std::shared_ptr<Gdiplus::Bitmap>& image);
  // Makes the cells up to column (title-font flag of new cells as given) and returns the
  // target cell; null for an unknown handle or a column out of range.
  TreeSubItem* MakeCells(int handle, int column, BOOL titleFont);
  void SetCellRect(MyTreeNode& node, int column);
  void SetOwnOrStripImage(TreeSubItem& cell, const CString& imagePath, int imageIndex);
  void ApplyNodeImages(MyTreeNode& node, const CString& imagePath, const CString& rightImagePath);
  // A node as InsertNode and the skin loader make it, not yet placed.
  MyTreeNode BuildNode(const CString& id, BOOL collapsed, int imageIndex, Gdiplus::ARGB textColor,
                       const CString& imagePath, int rightImageIndex, const CString& rightImagePath, int check,
                       Gdiplus::ARGB backColor);
  void LayoutColumns();
  MyTreeNode* NodeForRowSetter(int row, const wchar_t* operation);
  // Deletes the embedded controls in one pass over the child list.
  void DestroyEmbeddedControls(std::vector<CControlBase*>& controls);
  int RowOfEmbeddedControl(UINT controlId) const;
  void DecideCellTooltip(const MyTreeNode& node, int column);
  void RequestRedraw();
  static void SetShown(CControlBase* control, BOOL shown);
  // The vertical placement of something k pixels high in a row h pixels high.
  int VerticalPlacement(int k, int h) const;
  // Draws one row; y is its top in the memory bitmap, y1 the part of the first
  // drawn row above the control.
  void DrawRow(TreePainter& painter, MyTreeNode& node, int row, int depth, bool hasChildren, int y, int y1);

  std::vector<TreeColumn> m_columns;
  std::vector<MyTreeNode> m_nodes;
  CString m_titleFontFace;  // set by the constructor: the toolkit's default face
  int m_titleFontSize = 12;
  int m_titleFontStyle = 0;
  // The text colour and the wrap flag are the inherited m_clrText ("crtext", default
  // 0xE1404040) and m_bWrap ("wrap").
  Gdiplus::ARGB m_hoverColor = 0xFF800000;
  Gdiplus::ARGB m_downRowColor = 0xFF0070EB;
  Gdiplus::ARGB m_titleColor = 0xFF202020;
  Gdiplus::ARGB m_separatorColor = 0;          // kept, not drawn
  Gdiplus::ARGB m_rowHoverColor = 0x00808080;  // kept, not drawn
  int m_textStart = 0;                         // "left-pos": 0 = after the toggle, check box and images
  int m_rowHeight = 50;                        // rows below the top level
  int m_bkTransparent = 30;                    // percent
  int m_hotRow = 0;                            // -1: none
  int m_downRow = -1;
  BOOL m_keepDownRow = FALSE;
  int m_firstDrawnRow = 0;
  int m_scrollOffset = 0;  // pixels of rows above the control's top, set by drawing
  int m_visibleRowCount = 0;
  BOOL m_cellTooltips = TRUE;
  int m_tipHandle = 0;
  int m_tipColumn = -1;
  int m_tipScrollOffset = 0;
  BOOL m_showToggle = TRUE;
  int m_topRowHeight = 30;  // "primer-Height"
  int m_nextHandle = 1;
  StripImage m_separatorImage;       // one frame: the whole image
  StripImage m_checkImage;           // 6 frames
  StripImage m_collapseImage;        // 8 frames
  StripImage m_toggleImage;          // 6 frames
  BOOL m_imageEcm = FALSE;           // "img-ecm"
  CDuiScroll* m_pVScroll = nullptr;  // child with control id 1

  // Node and cell images by path, shared while any row holds them.
  std::unordered_map<std::wstring, std::weak_ptr<Gdiplus::Bitmap>> m_imageCache;
  TreePainter::WidthCache m_textWidths;
  BOOL m_redrawRequested = FALSE;  // a redraw was asked for and has not happened yet
  // Icons scaled once: drawing a scaled image each time costs more, and GDI+ under Wine starts
  // some scaled images a pixel low. Keyed by the image's owner, so a freed image's address is
  // never taken for another one.
  std::map<std::weak_ptr<Gdiplus::Bitmap>, std::unique_ptr<TreeBitmap>, std::owner_less<std::weak_ptr<Gdiplus::Bitmap>>>
      m_icons48;
};
