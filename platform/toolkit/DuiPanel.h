// CDuiPanel: a container control ("div", "layout", tab pages): background colour or image,
// children from XML, optional vertical scrolling of its children ("scroll").
#pragma once

#include "platform/toolkit/ControlBaseFont.h"

class CDuiScroll;

class CDuiPanel : public CControlBaseFont {
 public:
  CDuiPanel(HWND hWnd, CDuiObject* parent);
  ~CDuiPanel() override;
  DUI_DECLARE_CONTROL_CLASS(CDuiPanel, L"div")
  // Adds "crbk" (background colour), "img-bk"/"image" (background image), "scroll" ("1"),
  // "scroll-width", "div" (an XML file whose root's children are loaded into the panel).
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  void DrawControl(HDC hDC, CRect rcUpdate) override;
  void SetControlRect(CRect rc) override;
  BOOL OnScroll(BOOL bVertical, UINT nFlags, CPoint point) override;
  LRESULT OnControlMessage(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam) override;
  CControlBase* HitTestControl(CPoint point) override;

  // Loads the children of an XML file (resolved like a dialog name) into the panel.
  BOOL LoadXmlFile(const CString& name);
  // The vertical scroll offset of the children (0 without scrolling).
  int GetScrollOffset() const { return m_nScrollOffset; }
  BOOL IsScrollEnabled() const { return m_bEnableScroll; }
  int GetScrollWidth() const { return m_nScrollWidth; }

 protected:
  void LayoutScroll();
  Gdiplus::ARGB m_clrBk = 0;
  BOOL m_bEnableScroll = FALSE;
  int m_nScrollWidth = 8;
  int m_nVirtualHeight = 0;
  int m_nScrollOffset = 0;
  CDuiScroll* m_pScroll = nullptr;
};
