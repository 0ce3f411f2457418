// CDuiTreeCtrl ("treectrl"): a plain tree of text nodes from nested "node" elements or code.
// A press on a node's toggle expands or collapses it; a press elsewhere on a node selects it
// and reports 1, a release on the same node 2, a double click 3 (wParam the node's handle).
#pragma once

#include <vector>

#include "platform/toolkit/DuiPanel.h"

using HDUITREEITEM = int;  // a node's handle: 1, 2, ... in order of creation; 0 is none

struct TreeNode {
  HDUITREEITEM hNode = 0;
  HDUITREEITEM hParent = 0;
  CString strId;
  CString strTitle;
  BOOL bExpand = TRUE;
  int nLevel = 0;
};

class CDuiTreeCtrl : public CDuiPanel {
  DUI_DECLARE_CONTROL_CLASS(CDuiTreeCtrl, L"treectrl")
 public:
  CDuiTreeCtrl(HWND hWnd, CDuiObject* parent);

  // Adds "row-height", "indent", "crhover", "crselect".
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Attributes, then "node" elements ("id", "title", "expand"), nested for children.
  BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE) override;
  BOOL IsOwnElement(const CString& tag) const override { return tag == L"node"; }
  void Draw(HDC hDC, CRect rcUpdate) override;
  void DrawControl(HDC hDC, CRect rcUpdate) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDblClk(UINT nFlags, CPoint point) override;
  BOOL OnMouseLeave() override;
  BOOL OnScroll(BOOL bVertical, UINT nFlags, CPoint point) override;
  CControlBase* HitTestControl(CPoint point) override;

  // Appends a node under parent (0: top level); its handle, or 0 when parent does not exist.
  HDUITREEITEM InsertNode(HDUITREEITEM parent, const CString& id, const CString& title, BOOL expand = TRUE);
  // Removes the node and everything under it; FALSE when it does not exist.
  BOOL DeleteNode(HDUITREEITEM node);
  void DeleteAllNodes();
  int GetNodeCount() const { return (int)m_vecNode.size(); }
  const TreeNode* GetNode(HDUITREEITEM node) const;
  HDUITREEITEM GetNodeById(const CString& id) const;
  BOOL HasChildren(HDUITREEITEM node) const;
  BOOL ExpandNode(HDUITREEITEM node, BOOL expand);
  BOOL IsNodeShown(HDUITREEITEM node) const;
  HDUITREEITEM GetSelectedNode() const { return m_hSelect; }
  // The node drawn at that point, or 0.
  HDUITREEITEM NodeAtPoint(CPoint point) const;
  int GetShownCount() const;

 protected:
  // The nodes in view order (children after their parent, collapsed subtrees left out).
  std::vector<int> ShownNodes() const;
  int IndexOf(HDUITREEITEM node) const;

  std::vector<TreeNode> m_vecNode;  // parents before their children, siblings in order
  HDUITREEITEM m_hNext = 1;
  HDUITREEITEM m_hSelect = 0;
  HDUITREEITEM m_hHover = 0;
  HDUITREEITEM m_hDown = 0;
  int m_nRowHeight = 24;
  int m_nIndent = 16;
  int m_nScrollPos = 0;
  Gdiplus::ARGB m_clrHover = 0x20000000;
  Gdiplus::ARGB m_clrSelect = 0x401E88E5;
};
