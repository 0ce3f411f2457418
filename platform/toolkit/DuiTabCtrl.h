// CDuiTabCtrl ("tabctrl"): a strip of tabs with one page panel per tab. The selected tab's page
// shows, the others hide; a change of selection reports 1 with the new index. Tabs come from
// "tab" elements of the skin, from "tabxml" files and from templates (LoadTabsFromXml).
#pragma once

#include <memory>
#include <vector>

#include "platform/toolkit/DuiPanel.h"

// One tab. The three user values belong to the program; the toolkit never reads them.
struct TabItem {
  CString strName;
  CString strTitle;
  CString strAction;                  // performed on a click instead of selecting the tab
  CString strOutLink;                 // a URL opened on a click instead of selecting the tab
  int nImageIndex = -1;               // frame of the strip's image; -1 the tab's own image or none
  Gdiplus::Bitmap* pImage = nullptr;  // the tab's own image (owned by the item)
  int nImageCount = 1;                // frames of the own image: normal, hover, selected
  BOOL bVisible = TRUE;
  CDuiPanel* pControl = nullptr;  // the page (a child of the strip), named like the tab
  CRect rc;                       // the tab's place in the strip, set by the layout
  int nItemData1 = 0;
  int nItemData2 = 0;
  int nItemData3 = 0;
  TabItem() = default;
  TabItem(const TabItem&) = delete;
  TabItem& operator=(const TabItem&) = delete;
  ~TabItem() { delete pImage; }
};

class CDuiTabCtrl : public CDuiPanel {
  DUI_DECLARE_CONTROL_CLASS(CDuiTabCtrl, L"tabctrl")
 public:
  CDuiTabCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiTabCtrl() override;

  // "tab-width", "tab-height", "tab-gap", "layout" ("vertical": the strip runs down the left,
  // "tab-width" wide), "crhover", "crselect", "crtext-hover", "crtext-select", "img-select"
  // (drawn under the selected tab), "img-hover", "tabxml" (more tabs from a file).
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Attributes, then one tab per "tab" element (other elements are loaded as usual); selects
  // the "active" tab, else the first visible one.
  BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE) override;
  BOOL IsOwnElement(const CString& tag) const override { return tag == L"tab"; }

  // Appends every "tab" of the template's "tabctrl" element (or of its root), each with a page
  // of its own; FALSE when the template cannot be found or holds no tab. The selection stays.
  BOOL LoadTabsFromXml(const CString& templateName);
  // Appends one tab from a "tab" element; its index, or -1.
  int AddTabFromXml(pugi::xml_node tabNode);
  // Appends a tab with an empty page; its index.
  int InsertTab(int index, const CString& name, const CString& title, int imageIndex = -1);

  // Nothing for the selected or an out-of-range index; otherwise the selection becomes index,
  // the strip reports 1 (wParam index, lParam the previous one), then the pages change.
  // Returns the previous selection.
  int SelectTab(int index);
  int SelectTab(const CString& name);
  int GetSelectedIndex() const { return m_nSelectedIndex; }
  int GetTabCount() const { return (int)m_vecItem.size(); }
  TabItem* GetTabItem(int index) const;
  TabItem* GetTabItem(const CString& name) const;
  int GetTabIndex(const CString& name) const;
  BOOL IsTabVisible(int index) const;
  void SetTabVisible(int index, BOOL visible);
  // FALSE when no tab has the name (the first of that name is changed).
  BOOL SetTabTitle(const CString& name, const CString& title);
  // Removes the tab and deletes its page; FALSE when out of range.
  BOOL DeleteTab(int index);
  void DeleteAllTabs();
  // The page area (dialog coordinates) and the strip area.
  CRect GetPageRect() const;
  CRect GetStripRect() const;
  int GetHoverIndex() const { return m_nHoverIndex; }

  void SetControlRect(CRect rc) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL OnMouseLeave() override;
  BOOL CheckHoverChange(CPoint point) override;
  CControlBase* HitTestControl(CPoint point) override;

 protected:
  void LayoutTabs();
  void ShowSelectedPage();
  int TabAtPoint(CPoint point) const;
  BOOL LoadTabXmlFile(const CString& name);

  std::vector<std::unique_ptr<TabItem>> m_vecItem;
  int m_nSelectedIndex = -1;
  int m_nHoverIndex = -1;
  int m_nDownIndex = -1;
  int m_nTabWidth = 0;   // 0: the image frame's width, else 80
  int m_nTabHeight = 0;  // 0: the image frame's height, else 30
  int m_nTabGap = 0;
  BOOL m_bVertical = FALSE;
  Gdiplus::ARGB m_clrHover = 0;
  Gdiplus::ARGB m_clrSelect = 0;
  Gdiplus::ARGB m_clrTextHover = 0;
  Gdiplus::ARGB m_clrTextSelect = 0;
  Gdiplus::Bitmap* m_pImageSelect = nullptr;
  Gdiplus::Bitmap* m_pImageHover = nullptr;
  int m_nLoadDepth = 0;  // "tabxml" nesting, bounded against files that name each other
};
