// CDuiPanel: background, children from XML and vertical scrolling of the children.
#include "platform/toolkit/DuiPanel.h"

#include "platform/toolkit/DuiScroll.h"
#include "platform/toolkit/DuiSystem.h"

DUI_IMPLEMENT_CONTROL_CLASS(CDuiPanel, CControlBaseFont)

CDuiPanel::CDuiPanel(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) { m_bRresponse = FALSE; }

CDuiPanel::~CDuiPanel() = default;

HRESULT CDuiPanel::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"crbk") {
    m_clrBk = ParseColorText(value);
  } else if (name == L"img-bk") {
    return SetImage(value) ? S_OK : E_FAIL;
  } else if (name == L"scroll") {
    m_bEnableScroll = DuiStringToBool(value);
  } else if (name == L"scroll-width") {
    m_nScrollWidth = DuiStringToInt(value);
  } else if (name == L"div") {
    // The named file is loaded at once, so its controls are added at the point where this
    // attribute stands among the others.
    return LoadXmlFile(value) ? S_OK : E_FAIL;
  } else {
    return CControlBaseFont::SetAttribute(name, value, loading);
  }
  return S_OK;
}

BOOL CDuiPanel::LoadXml(pugi::xml_node node, BOOL loading) { return CControlBaseFont::LoadXml(node, loading); }

// Adds the children of the file's root element to this panel. The root's own name and attributes
// are not used, and controls already in the panel stay. FALSE means the file was empty, missing or
// not valid XML.
BOOL CDuiPanel::LoadXmlFile(const CString& name) {
  CString xml = DuiSystem::LoadXmlText(name, FALSE);
  if (xml.IsEmpty()) return FALSE;
  pugi::xml_document doc;
  std::string utf8 = DuiWideToUtf8(xml);
  if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8)) return FALSE;
  pugi::xml_node root = doc.document_element();
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    CControlBase* control = DuiSystem::CreateControlByTag(DuiUtf8ToWide(child.name()), m_hWnd, this);
    // A tag that makes no control is skipped and its siblings still load.
    if (!control) continue;
    AddControl(control);
    control->LoadXml(child, TRUE);
  }
  // A panel that already has its place lays out the new children now; otherwise the first
  // SetControlRect does it.
  if (!m_rc.IsRectEmpty()) SetControlRect(m_rc);
  return TRUE;
}

void CDuiPanel::Draw(HDC hDC, CRect) {
  DuiFillRect(hDC, m_rc, m_clrBk);
  if (!m_pImage) return;
  Gdiplus::Graphics g(hDC);
  DrawImage(g, m_rc, 0);
}

void CDuiPanel::DrawControl(HDC hDC, CRect rcUpdate) { CControlBaseFont::DrawControl(hDC, rcUpdate); }

void CDuiPanel::SetControlRect(CRect rc) {
  // Only a change of size clears m_bUpdate; a plain move leaves it as it is.
  if (rc.Width() != m_rc.Width() || rc.Height() != m_rc.Height()) m_bUpdate = FALSE;
  m_rc = rc;
  LayoutScroll();
}

// Children are placed in a band that moves up by the scroll offset; the bar sits on the right.
void CDuiPanel::LayoutScroll() {
  // The first pass places the children unscrolled at full width, to measure how far down they
  // reach. Only if that exceeds the panel are they placed a second time.
  CRect inner = m_rc;
  m_nVirtualHeight = 0;
  for (auto* c : m_vecControl) {
    // The bar is a child too, but it must not count towards the content height.
    if (c == m_pScroll) continue;
    c->SetPositionWithParent(inner);
    m_nVirtualHeight = std::max(m_nVirtualHeight, (int)(c->GetRect().bottom - m_rc.top));
  }
  bool needBar = m_bEnableScroll && m_nVirtualHeight > m_rc.Height();
  if (!needBar) {
    // Everything fits, so the offset goes back to 0 and the bar, once made, is hidden and kept for
    // reuse.
    m_nScrollOffset = 0;
    if (m_pScroll) m_pScroll->SetVisible(FALSE);
    return;
  }
  if (!m_pScroll) {
    m_pScroll = new CDuiScrollVertical(m_hWnd, this);
    m_pScroll->SetID(1);
    AddControl(m_pScroll);
  }
  m_pScroll->SetVisible(TRUE);
  int range = m_nVirtualHeight - m_rc.Height();
  m_pScroll->SetPageRange(m_rc.Height());
  m_pScroll->SetMaxRange(range);
  // Content 500 high in a panel of 300 gives a range of 200, so an old offset of 250 becomes 200.
  // Without this, shrunken content could stay scrolled out of view.
  m_nScrollOffset = std::max(0, std::min(m_nScrollOffset, range));
  m_pScroll->SetCurrentPos(m_nScrollOffset);
  m_pScroll->SetControlRect(CRect(m_rc.right - m_nScrollWidth, m_rc.top, m_rc.right, m_rc.bottom));
  // The band keeps the panel's height, starts above its top by the offset and leaves the bar's
  // width free on the right.
  inner = CRect(m_rc.left, m_rc.top - m_nScrollOffset, m_rc.right - m_nScrollWidth, m_rc.bottom - m_nScrollOffset);
  for (auto* c : m_vecControl)
    if (c != m_pScroll) c->SetPositionWithParent(inner);
}

BOOL CDuiPanel::OnScroll(BOOL bVertical, UINT nFlags, CPoint point) {
  if (!m_pScroll || !m_pScroll->GetVisible() || !bVertical) return FALSE;
  // The bar does the stepping and the panel then reads the position back. FALSE tells the caller
  // that nothing moved.
  if (!m_pScroll->ScrollRows(nFlags == 1 ? 1 : -1)) return FALSE;
  m_nScrollOffset = m_pScroll->GetCurrentPos();
  LayoutScroll();
  UpdateControl(TRUE);
  (void)point;
  return TRUE;
}

LRESULT CDuiPanel::OnControlMessage(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The bar reports its own moves here; its position is the source and the panel's offset follows
  // it.
  if (m_pScroll && uID == m_pScroll->GetID() && msg == MSG_SCROLL_CHANGE) {
    m_nScrollOffset = m_pScroll->GetCurrentPos();
    LayoutScroll();
    UpdateControl(TRUE);
    return 1;
  }
  return CControlBaseFont::OnControlMessage(uID, msg, wParam, lParam);
}

CControlBase* CDuiPanel::HitTestControl(CPoint point) {
  CControlBase* hit = CControlBaseFont::HitTestControl(point);
  // An empty scrolling panel takes the wheel.
  if (!hit && m_pScroll && m_pScroll->GetVisible() && m_rc.PtInRect(point) && IsControlVisible()) return this;
  return hit;
}
