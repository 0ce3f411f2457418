// CDuiLayout: children stacked in a row or a column.
#include "platform/toolkit/DuiLayout.h"

// SetControlRect works in two passes: it measures the visible children, then gives them cells in
// m_vecControl order, each spanning the full cross size. Each cell is passed on through the
// child's own SetControlRect.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiLayout, CDuiPanel)

CDuiLayout::CDuiLayout(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {}

HRESULT CDuiLayout::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"type")
    m_bHorizontal = value == L"horizontal" || value == L"h";
  else if (name == L"gap")
    m_nGap = DuiStringToInt(value);
  else
    return CDuiPanel::SetAttribute(name, value, loading);
  return S_OK;
}

namespace {
// A layout child and its "width" (or "height"); 0 shares what is left.
struct Extent {
  CControlBase* control;
  int size;
};
}  // namespace

void CDuiLayout::SetControlRect(CRect rc) {
  if (rc.Width() != m_rc.Width() || rc.Height() != m_rc.Height()) m_bUpdate = FALSE;
  m_rc = rc;
  std::vector<Extent> items;
  int fixed = 0, flexible = 0;
  for (auto* c : m_vecControl) {
    // A child that is not visible takes neither a cell nor a gap, and its rectangle is left as it
    // was.
    if (!c->GetVisible()) continue;
    int size = m_bHorizontal ? c->GetFixedWidth() : c->GetFixedHeight();
    items.push_back({c, size});
    if (size > 0)
      fixed += size;
    else
      ++flexible;
  }
  int total = m_bHorizontal ? rc.Width() : rc.Height();
  int gaps = items.empty() ? 0 : m_nGap * ((int)items.size() - 1);
  // With 300 in total, one child fixed at 100, two flexible and a gap of 10, each share is (300 -
  // 100 - 20) / 2 = 90. If the fixed sizes use up everything, the share is 0.
  int share = flexible ? std::max(0, total - fixed - gaps) / flexible : 0;
  int at = m_bHorizontal ? rc.left : rc.top;
  for (auto& item : items) {
    int size = item.size > 0 ? item.size : share;
    CRect cell = m_bHorizontal ? CRect(at, rc.top, at + size, rc.bottom) : CRect(rc.left, at, rc.right, at + size);
    item.control->SetControlRect(cell);
    at += size + m_nGap;
  }
}
