// CDuiTreeCtrl: the toolkit's plain tree of text nodes. The nodes live in one vector in view
// order (a child right after its parent's earlier children), so drawing walks it once.
#include "platform/toolkit/DuiTreeCtrl.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/controls/WidgetSupport.h"

// Keeps the tree as a flat vector in which a node's descendants follow it directly with higher
// levels, so subtrees are found by comparing levels. Callers hold handles, which IndexOf turns
// into the current index; 0 stands for no node. ShownNodes leaves out what is collapsed, and its
// order gives the rows for drawing, hit tests and scrolling, so these agree. Mouse handlers change
// the selection, hover or expansion and report clicks to the parent.
CDuiTreeCtrl::CDuiTreeCtrl(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) { m_bRresponse = TRUE; }

DUI_IMPLEMENT_CONTROL_CLASS(CDuiTreeCtrl, CDuiPanel)

HRESULT CDuiTreeCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"row-height") {
    // At least 1, because NodeAtPoint divides by the row height.
    m_nRowHeight = std::max(1, DuiStringToInt(value));
  } else if (name == L"indent") {
    m_nIndent = std::max(0, DuiStringToInt(value));
  } else if (name == L"crhover") {
    m_clrHover = ParseColorText(value);
  } else if (name == L"crselect") {
    m_clrSelect = ParseColorText(value);
  } else {
    return CDuiPanel::SetAttribute(name, value, loading);
  }
  if (!loading) UpdateControl(TRUE);
  return S_OK;
}

BOOL CDuiTreeCtrl::LoadXml(pugi::xml_node node, BOOL loading) {
  if (!CDuiPanel::LoadXml(node, loading)) return FALSE;
  // Each node is inserted before its children, as they need its handle for a parent. The
  // std::function lets the lambda call itself.
  std::function<void(pugi::xml_node, HDUITREEITEM)> load = [&](pugi::xml_node parentNode, HDUITREEITEM parent) {
    for (pugi::xml_node n : parentNode.children("node")) {
      CString expand = DuiXmlAttr(n, "expand");
      // A node without "expand" starts open.
      HDUITREEITEM h = InsertNode(parent, DuiXmlAttr(n, "id"), DuiSystem::ParseDuiString(DuiXmlAttr(n, "title")),
                                  expand.IsEmpty() || DuiStringToBool(expand));
      if (h) load(n, h);
    }
  };
  load(node, 0);
  return TRUE;
}

// Indexes shift with every insert and delete in front of them, so they are looked up afresh from
// the handle.
int CDuiTreeCtrl::IndexOf(HDUITREEITEM node) const {
  for (size_t i = 0; i < m_vecNode.size(); i++)
    if (m_vecNode[i].hNode == node) return (int)i;
  return -1;
}

// Adds a node as its parent's last child, or at the very end when the parent is 0. An unknown
// parent is logged and gives 0. With levels 0, 1, 2, 1, 0, a new child of the first node goes to
// index 4, before the next node of level 0.
HDUITREEITEM CDuiTreeCtrl::InsertNode(HDUITREEITEM parent, const CString& id, const CString& title, BOOL expand) {
  TreeNode n;
  n.hParent = parent;
  n.strId = id;
  n.strTitle = title;
  n.bExpand = expand;
  size_t at = m_vecNode.size();
  if (parent) {
    int p = IndexOf(parent);
    if (p < 0) {
      DuiLogEvent(LOG_LEVEL_WARNING, L"treectrl %s: parent node %d does not exist", (const wchar_t*)m_strName, parent);
      return 0;
    }
    n.nLevel = m_vecNode[p].nLevel + 1;
    // After the parent's last descendant.
    at = p + 1;
    while (at < m_vecNode.size() && m_vecNode[at].nLevel > m_vecNode[p].nLevel) at++;
  }
  // The counter only goes up, even after DeleteAllNodes, so an old handle does not come to mean a
  // new node.
  n.hNode = m_hNext++;
  m_vecNode.insert(m_vecNode.begin() + at, n);
  UpdateControl(TRUE);
  return n.hNode;
}

BOOL CDuiTreeCtrl::DeleteNode(HDUITREEITEM node) {
  int i = IndexOf(node);
  if (i < 0) return FALSE;
  // The subtree ends at the first node that is not deeper than the deleted one.
  size_t end = i + 1;
  while (end < m_vecNode.size() && m_vecNode[end].nLevel > m_vecNode[i].nLevel) end++;
  // Selection, hover and press must not keep handles of nodes that go away with the subtree.
  for (size_t k = i; k < end; k++) {
    HDUITREEITEM h = m_vecNode[k].hNode;
    if (m_hSelect == h) m_hSelect = 0;
    if (m_hHover == h) m_hHover = 0;
    if (m_hDown == h) m_hDown = 0;
  }
  m_vecNode.erase(m_vecNode.begin() + i, m_vecNode.begin() + end);
  UpdateControl(TRUE);
  return TRUE;
}

void CDuiTreeCtrl::DeleteAllNodes() {
  m_vecNode.clear();
  m_hSelect = m_hHover = m_hDown = 0;
  m_nScrollPos = 0;
  UpdateControl(TRUE);
}

// The pointer leads into the vector, so it is good just until nodes are next inserted or deleted.
const TreeNode* CDuiTreeCtrl::GetNode(HDUITREEITEM node) const {
  int i = IndexOf(node);
  return i < 0 ? nullptr : &m_vecNode[i];
}

// With a repeated id, the first node in view order is found.
HDUITREEITEM CDuiTreeCtrl::GetNodeById(const CString& id) const {
  for (const TreeNode& n : m_vecNode)
    if (n.strId == id) return n.hNode;
  return 0;
}

BOOL CDuiTreeCtrl::HasChildren(HDUITREEITEM node) const {
  int i = IndexOf(node);
  // A child, if there is one, is the very next entry and is deeper.
  return i >= 0 && i + 1 < (int)m_vecNode.size() && m_vecNode[i + 1].nLevel > m_vecNode[i].nLevel;
}

BOOL CDuiTreeCtrl::ExpandNode(HDUITREEITEM node, BOOL expand) {
  int i = IndexOf(node);
  if (i < 0) return FALSE;
  m_vecNode[i].bExpand = expand;
  UpdateControl(TRUE);
  return TRUE;
}

// Returns vector indexes, one per visible row. With levels 0, 1, 2, 0 and the first node
// collapsed, the result is 0 and 3. Collapsed-away nodes keep their own expand state and show it
// again when the parent opens.
std::vector<int> CDuiTreeCtrl::ShownNodes() const {
  std::vector<int> shown;
  int hiddenBelow = -1;  // level under which nodes are collapsed away
  for (size_t i = 0; i < m_vecNode.size(); i++) {
    const TreeNode& n = m_vecNode[i];
    if (hiddenBelow >= 0) {
      if (n.nLevel > hiddenBelow) continue;
      // A node at the same or a higher place in the tree ends the hidden part and is itself shown.
      hiddenBelow = -1;
    }
    shown.push_back((int)i);
    if (!n.bExpand) hiddenBelow = n.nLevel;
  }
  return shown;
}

BOOL CDuiTreeCtrl::IsNodeShown(HDUITREEITEM node) const {
  int i = IndexOf(node);
  if (i < 0) return FALSE;
  std::vector<int> shown = ShownNodes();
  return std::find(shown.begin(), shown.end(), i) != shown.end();
}

int CDuiTreeCtrl::GetShownCount() const { return (int)ShownNodes().size(); }

// With top 100, row height 20 and scroll position 10, y 135 gives 45 / 20, so row 2, the third
// shown node. Space below the last row gives 0.
HDUITREEITEM CDuiTreeCtrl::NodeAtPoint(CPoint point) const {
  if (!m_rc.PtInRect(point)) return 0;
  int row = (point.y - m_rc.top + m_nScrollPos) / m_nRowHeight;
  std::vector<int> shown = ShownNodes();
  if (row < 0 || row >= (int)shown.size()) return 0;
  return m_vecNode[shown[row]].hNode;
}

CControlBase* CDuiTreeCtrl::HitTestControl(CPoint point) {
  if (!GetVisible() || IsHidden() || GetDisable() || !m_rc.PtInRect(point)) return nullptr;
  // The tree takes the mouse itself and asks no child controls.
  return GetRresponse() ? this : nullptr;
}

BOOL CDuiTreeCtrl::OnMouseMove(UINT, CPoint point) {
  HDUITREEITEM h = NodeAtPoint(point);
  if (h == m_hHover) return FALSE;
  m_hHover = h;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiTreeCtrl::OnMouseLeave() {
  if (!m_hHover) return FALSE;
  m_hHover = 0;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiTreeCtrl::OnLButtonDown(UINT, CPoint point) {
  HDUITREEITEM h = NodeAtPoint(point);
  m_hDown = h;
  if (!h) return FALSE;
  const TreeNode* n = GetNode(h);
  // The toggle is one indent wide at the node's level: with indent 16, a level 2 node has it from
  // 32 to 47 right of the edge. With indent 0 it has no width, and a double click is left to open
  // the node.
  int toggleLeft = m_rc.left + n->nLevel * m_nIndent;
  if (HasChildren(h) && point.x >= toggleLeft && point.x < toggleLeft + m_nIndent) {
    ExpandNode(h, !n->bExpand);
    // A toggle click is no selection, and clearing the press keeps its release from being
    // reported.
    m_hDown = 0;
    return TRUE;
  }
  m_hSelect = h;
  UpdateControl(TRUE);
  // Sent after the selection is stored, and also when the node was selected already.
  NotifyParent(MSG_BUTTON_DOWN, (WPARAM)h, 0);
  return TRUE;
}

BOOL CDuiTreeCtrl::OnLButtonUp(UINT, CPoint point) {
  HDUITREEITEM h = NodeAtPoint(point);
  HDUITREEITEM down = m_hDown;
  m_hDown = 0;
  // A release counts just over the node that was pressed.
  if (!h || h != down) return FALSE;
  NotifyParent(MSG_BUTTON_UP, (WPARAM)h, 0);
  return TRUE;
}

BOOL CDuiTreeCtrl::OnLButtonDblClk(UINT, CPoint point) {
  HDUITREEITEM h = NodeAtPoint(point);
  if (!h) return FALSE;
  if (HasChildren(h)) ExpandNode(h, !GetNode(h)->bExpand);
  NotifyParent(MSG_BUTTON_DBLCLK, (WPARAM)h, 0);
  return TRUE;
}

BOOL CDuiTreeCtrl::OnScroll(BOOL bVertical, UINT nFlags, CPoint) {
  if (!bVertical) return FALSE;
  // The lowest position puts the last row at the bottom edge; it is 0 when all rows fit.
  int maxPos = std::max(0, GetShownCount() * m_nRowHeight - (int)m_rc.Height());
  // One call moves one row, down for nonzero flags and up for 0. At either end nothing changes and
  // the result is FALSE.
  int pos = std::max(0, std::min(maxPos, m_nScrollPos + (nFlags ? m_nRowHeight : -m_nRowHeight)));
  if (pos == m_nScrollPos) return FALSE;
  m_nScrollPos = pos;
  UpdateControl(TRUE);
  return TRUE;
}

// Passes on just the part of the control that needs painting, and nothing if there is none.
void CDuiTreeCtrl::DrawControl(HDC hDC, CRect rcUpdate) {
  if (!GetVisible() || IsHidden()) return;
  CRect area;
  if (area.IntersectRect(m_rc, rcUpdate)) Draw(hDC, area);
}

void CDuiTreeCtrl::Draw(HDC hDC, CRect rcUpdate) {
  CDuiPanel::Draw(hDC, rcUpdate);
  Gdiplus::Graphics g(hDC);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  // Scrolling can leave rows partly outside at the top or bottom; the clip keeps them within the
  // control.
  g.SetClip(Gdiplus::Rect(m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height()));
  std::unique_ptr<Gdiplus::Font> font(DuiWidget::MakeFont(m_strFont, m_nFontWidth, m_fontStyle));
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, Align_Left, VAlign_Middle, FALSE);
  Gdiplus::SolidBrush text(m_clrText);
  Gdiplus::SolidBrush glyph(0xFF666666);
  std::vector<int> shown = ShownNodes();
  for (size_t r = 0; r < shown.size(); r++) {
    int top = m_rc.top + (int)r * m_nRowHeight - m_nScrollPos;
    // Rows above the view are skipped. They run downwards, so the first one below the view ends
    // the loop.
    if (top + m_nRowHeight <= m_rc.top) continue;
    if (top >= m_rc.bottom) break;
    const TreeNode& n = m_vecNode[shown[r]];
    // Selection goes before hover, and a fully transparent colour is not painted.
    Gdiplus::ARGB fill = n.hNode == m_hSelect ? m_clrSelect : (n.hNode == m_hHover ? m_clrHover : 0);
    if (fill >> 24) {
      Gdiplus::SolidBrush brush(fill);
      g.FillRectangle(&brush, Gdiplus::Rect(m_rc.left, top, m_rc.Width(), m_nRowHeight));
    }
    int x = m_rc.left + n.nLevel * m_nIndent;
    if (HasChildren(n.hNode)) {
      int cx = x + m_nIndent / 2;
      int cy = top + m_nRowHeight / 2;
      // A triangle pointing right when collapsed, down when expanded.
      Gdiplus::Point pts[3];
      if (n.bExpand) {
        pts[0] = Gdiplus::Point(cx - 4, cy - 2);
        pts[1] = Gdiplus::Point(cx + 4, cy - 2);
        pts[2] = Gdiplus::Point(cx, cy + 3);
      } else {
        pts[0] = Gdiplus::Point(cx - 2, cy - 4);
        pts[1] = Gdiplus::Point(cx - 2, cy + 4);
        pts[2] = Gdiplus::Point(cx + 3, cy);
      }
      g.FillPolygon(&glyph, pts, 3);
    }
    // The toggle's column is left free for nodes without children too, so titles of one level line
    // up.
    x += m_nIndent;
    g.DrawString(n.strTitle, -1, font.get(),
                 Gdiplus::RectF((Gdiplus::REAL)x, (Gdiplus::REAL)top, (Gdiplus::REAL)(m_rc.right - x),
                                (Gdiplus::REAL)m_nRowHeight),
                 &format, &text);
  }
}
