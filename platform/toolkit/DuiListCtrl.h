// CDuiListCtrl ("listctrl"): a plain list of rows, each a title with an optional second line
// and image, from "item" elements or code. A press on a row selects it and reports 1, a
// release on the same row 2, a double click 3 (wParam the row). Wheel scrolling.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/toolkit/DuiPanel.h"

struct ListRow {
  CString strId;
  CString strTitle;
  CString strContent;
  Gdiplus::Bitmap* pImage = nullptr;  // owned by the list's image cache
  Gdiplus::ARGB clrText = 0;          // 0: the list's colour
};

class CDuiListCtrl : public CDuiPanel {
  DUI_DECLARE_CONTROL_CLASS(CDuiListCtrl, L"listctrl")
 public:
  CDuiListCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiListCtrl() override;

  // Adds "row-height", "crhover", "crselect", "crsep", "crcontent".
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Attributes, then one row per "item" ("id", "title", "content", "image", "crtext").
  BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE) override;
  BOOL IsOwnElement(const CString& tag) const override { return tag == L"item"; }
  void Draw(HDC hDC, CRect rcUpdate) override;
  void DrawControl(HDC hDC, CRect rcUpdate) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDblClk(UINT nFlags, CPoint point) override;
  BOOL OnMouseLeave() override;
  BOOL OnScroll(BOOL bVertical, UINT nFlags, CPoint point) override;
  CControlBase* HitTestControl(CPoint point) override;

  int AddRow(const CString& id, const CString& title, const CString& content = L"", const CString& image = L"",
             Gdiplus::ARGB textColor = 0);
  BOOL DeleteRow(int row);
  void DeleteAllRows();
  int GetRowCount() const { return (int)m_vecRow.size(); }
  const ListRow* GetRow(int row) const;
  int GetSelectedRow() const { return m_nSelectRow; }
  int GetHoverRow() const { return m_nHoverRow; }
  int RowAtPoint(CPoint point) const;
  int GetScrollPos() const { return m_nScrollPos; }
  BOOL SetScrollPos(int pos);

 protected:
  std::vector<ListRow> m_vecRow;
  std::map<CString, std::unique_ptr<Gdiplus::Bitmap>> m_mapImage;
  int m_nRowHeight = 28;
  int m_nScrollPos = 0;
  int m_nHoverRow = -1;
  int m_nSelectRow = -1;
  int m_nDownRow = -1;
  Gdiplus::ARGB m_clrHover = 0x20000000;
  Gdiplus::ARGB m_clrSelect = 0x401E88E5;
  Gdiplus::ARGB m_clrSeparator = 0;
  Gdiplus::ARGB m_clrContent = 0xFF888888;
};
