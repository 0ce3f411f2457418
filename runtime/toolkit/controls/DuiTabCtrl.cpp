// CDuiTabCtrl: tabs and their pages. Pages are panels that are children of the strip, placed
// under (or beside) the strip through their "pos"; the strip itself is drawn by the control.
#include "platform/toolkit/DuiTabCtrl.h"

#include <algorithm>

#include "platform/toolkit/DlgBase.h"
#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/controls/WidgetSupport.h"

namespace {
// The default sizes apply where neither an attribute nor an image frame gives a size, and to the
// strip when no visible tab gives it an extent.
const int kDefaultTabWidth = 80;
const int kDefaultTabHeight = 30;
// A tab may name a further tab file, which may name another. This bound ends the recursion when
// files refer to each other or to themselves.
const int kMaxTabXmlDepth = 4;

// A missing attribute reads as empty and so is not false: tabs are visible unless the skin says
// otherwise. The comparison is exact, so "False" does not count.
BOOL AttrIsFalse(const CString& v) { return v == L"0" || v == L"false"; }
}  // namespace

CDuiTabCtrl::CDuiTabCtrl(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {
  m_uAlignment = Align_Center;
  m_uVAlignment = VAlign_Middle;
}

// Both state bitmaps belong to the control; SetAttribute frees the old one before it loads
// another.
CDuiTabCtrl::~CDuiTabCtrl() {
  delete m_pImageSelect;
  delete m_pImageHover;
}

DUI_IMPLEMENT_CONTROL_CLASS(CDuiTabCtrl, CDuiPanel)

HRESULT CDuiTabCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"tab-width") {
    // Zero, also the result of a negative value, means no fixed width: LayoutTabs then takes the
    // image frame's width or the default. The height works alike.
    m_nTabWidth = std::max(0, DuiStringToInt(value));
  } else if (name == L"tab-height") {
    m_nTabHeight = std::max(0, DuiStringToInt(value));
  } else if (name == L"tab-gap") {
    m_nTabGap = std::max(0, DuiStringToInt(value));
  } else if (name == L"layout") {
    m_bVertical = value == L"vertical";
  } else if (name == L"crhover") {
    m_clrHover = ParseColorText(value);
  } else if (name == L"crselect") {
    m_clrSelect = ParseColorText(value);
  } else if (name == L"crtext-hover") {
    m_clrTextHover = ParseColorText(value);
  } else if (name == L"crtext-select") {
    m_clrTextSelect = ParseColorText(value);
  } else if (name == L"img-select" || name == L"img-hover") {
    // A reference to the pointer lets one branch serve both images. An empty value just clears the
    // slot, and a failed load leaves it null, which Draw skips.
    Gdiplus::Bitmap*& slot = name == L"img-select" ? m_pImageSelect : m_pImageHover;
    delete slot;
    slot = value.IsEmpty() ? nullptr : DuiSystem::LoadImageReference(value);
    if (!slot && !value.IsEmpty())
      DuiLogEvent(LOG_LEVEL_WARNING, L"tabctrl %s: image %s cannot be loaded", (const wchar_t*)m_strName,
                  (const wchar_t*)value);
  } else if (name == L"tabxml") {
    if (!LoadTabXmlFile(value)) return E_FAIL;
  } else {
    return CDuiPanel::SetAttribute(name, value, loading);
  }
  // Tab sizes and the direction also decide where the pages start, so a change at run time repeats
  // the whole placement and not just the strip's.
  if (!loading) {
    SetControlRect(m_rc);
    UpdateControl(TRUE);
  }
  return S_OK;
}

BOOL CDuiTabCtrl::LoadXml(pugi::xml_node node, BOOL loading) {
  // The base creates the ordinary children; the tabs are ours.
  if (!CDuiPanel::LoadXml(node, loading)) return FALSE;
  // Tabs are appended, so an index noted here stays right while later tabs load. If several tabs
  // are marked active, the last one wins.
  int active = -1;
  for (pugi::xml_node tab : node.children("tab")) {
    int index = AddTabFromXml(tab);
    if (index >= 0 && DuiStringToBool(DuiXmlAttr(tab, "active"))) active = index;
  }
  // A selection that already exists is kept. Otherwise the marked tab is taken, then the first
  // visible one; with neither, the index stays -1 and no page shows.
  if (m_nSelectedIndex < 0) {
    if (active < 0)
      for (int i = 0; i < GetTabCount(); i++)
        if (m_vecItem[i]->bVisible) {
          active = i;
          break;
        }
    // The skin's initial choice is no user's selection: no report.
    m_nSelectedIndex = active;
  }
  // InsertTab creates each page hidden, so the chosen one has to be shown here.
  ShowSelectedPage();
  return TRUE;
}

// Appends the tabs of a file to those already present. FALSE means too deep, not found, not XML,
// or without a tab directly under the chosen element; each case is logged.
BOOL CDuiTabCtrl::LoadTabXmlFile(const CString& name) {
  if (m_nLoadDepth >= kMaxTabXmlDepth) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"tabctrl %s: tab file %s nested too deep, skipped", (const wchar_t*)m_strName,
                (const wchar_t*)name);
    return FALSE;
  }
  CString text = DuiSystem::LoadXmlText(name, FALSE);
  if (text.IsEmpty()) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"tabctrl %s: tab file %s not found", (const wchar_t*)m_strName,
                (const wchar_t*)name);
    return FALSE;
  }
  pugi::xml_document doc;
  std::string utf8 = DuiWideToUtf8(text);
  if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8)) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"tabctrl %s: tab file %s is no XML", (const wchar_t*)m_strName,
                (const wchar_t*)name);
    return FALSE;
  }
  pugi::xml_node root = doc.document_element();
  // The tabs may sit under a root named tabctrl, under the first such element deeper down, or,
  // when there is none, directly under whatever the root is.
  pugi::xml_node strip = std::string(root.name()) == "tabctrl"
                             ? root
                             : root.find_node([](pugi::xml_node n) { return std::string(n.name()) == "tabctrl"; });
  if (!strip) strip = root;
  // The depth is raised just around the loop, because AddTabFromXml can come back here through a
  // tab's "tabxml". The count covers this file's own tabs, not those of nested files.
  m_nLoadDepth++;
  int added = 0;
  for (pugi::xml_node tab : strip.children("tab"))
    if (AddTabFromXml(tab) >= 0) added++;
  m_nLoadDepth--;
  if (added == 0) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"tabctrl %s: tab file %s holds no tab", (const wchar_t*)m_strName,
                (const wchar_t*)name);
    return FALSE;
  }
  return TRUE;
}

// For use at run time: layout, page visibility and repaint are brought up to date even when the
// load fails. It picks no selection, so with m_nSelectedIndex at -1 the new pages stay hidden.
BOOL CDuiTabCtrl::LoadTabsFromXml(const CString& templateName) {
  BOOL ok = LoadTabXmlFile(templateName);
  SetControlRect(m_rc);
  ShowSelectedPage();
  UpdateControl(TRUE);
  return ok;
}

// Appends one tab, fills its page from the inline children and then from the "div" file, and last
// loads any further tab file. Those tabs land behind this one, so the returned index still fits.
int CDuiTabCtrl::AddTabFromXml(pugi::xml_node tabNode) {
  CString name = DuiXmlAttr(tabNode, "name");
  int index = InsertTab(-1, name, DuiSystem::ParseDuiString(DuiXmlAttr(tabNode, "title")));
  // The vector holds pointers, so this reference survives when nested loading makes the vector
  // grow.
  TabItem& item = *m_vecItem[index];
  CString count = DuiXmlAttr(tabNode, "img-count");
  // At least 1, because LayoutTabs divides the image width by this count.
  if (!count.IsEmpty()) item.nImageCount = std::max(1, DuiStringToInt(count));
  CString image = DuiXmlAttr(tabNode, "image");
  if (!image.IsEmpty()) {
    // A number alone is a frame of the strip's own image; anything else names an image.
    bool digits = true;
    for (int i = 0; i < image.GetLength(); i++)
      if (image[i] < L'0' || image[i] > L'9') digits = false;
    // With a strip image loaded, "3" selects its frame 3. Without one, the same text is treated as
    // an image reference, so the strip's image has to be set before its tabs are read.
    if (digits && m_pImage) {
      item.nImageIndex = DuiStringToInt(image);
    } else {
      item.pImage = DuiSystem::LoadImageReference(image);
      if (!item.pImage)
        DuiLogEvent(LOG_LEVEL_WARNING, L"tabctrl %s: image %s of tab %s cannot be loaded", (const wchar_t*)m_strName,
                    (const wchar_t*)image, (const wchar_t*)name);
    }
  }
  item.strAction = DuiSystem::ParseDuiString(DuiXmlAttr(tabNode, "action"));
  item.strOutLink = DuiXmlAttr(tabNode, "outlink");
  // "show" is read as a second spelling, and just when "visible" is missing or empty.
  CString visible = DuiXmlAttr(tabNode, "visible");
  if (visible.IsEmpty()) visible = DuiXmlAttr(tabNode, "show");
  if (AttrIsFalse(visible)) item.bVisible = FALSE;
  CDuiPanel* page = item.pControl;
  CString scroll = DuiXmlAttr(tabNode, "scroll");
  if (!scroll.IsEmpty()) page->SetAttribute(L"scroll", scroll, TRUE);
  DuiWidget::LoadChildControls(page, tabNode);
  CString div = DuiXmlAttr(tabNode, "div");
  if (!div.IsEmpty() && !page->LoadXmlFile(div))
    DuiLogEvent(LOG_LEVEL_WARNING, L"tabctrl %s: page file %s of tab %s not loaded", (const wchar_t*)m_strName,
                (const wchar_t*)div, (const wchar_t*)name);
  CString more = DuiXmlAttr(tabNode, "tabxml");
  if (!more.IsEmpty()) LoadTabXmlFile(more);
  return index;
}

// Creates the tab together with its page, a hidden child panel of the strip. An index outside 0 to
// the tab count appends. A repeated name is logged but still inserted.
int CDuiTabCtrl::InsertTab(int index, const CString& name, const CString& title, int imageIndex) {
  if (!name.IsEmpty() && GetTabIndex(name) >= 0)
    DuiLogEvent(LOG_LEVEL_WARNING, L"tabctrl %s: tab name %s exists twice; lookups by name find the first",
                (const wchar_t*)m_strName, (const wchar_t*)name);
  std::unique_ptr<TabItem> item(new TabItem);
  item->strName = name;
  item->strTitle = title;
  item->nImageIndex = imageIndex;
  CDuiPanel* page = new CDuiPanel(GetHostHwnd(), this);
  page->SetName(name);
  // An id is allocated just where the page has none after it was named.
  if (page->GetID() == 0) page->SetID(AllocateControlId());
  AddControl(page);
  page->SetVisible(FALSE);
  item->pControl = page;
  if (index < 0 || index > GetTabCount()) index = GetTabCount();
  m_vecItem.insert(m_vecItem.begin() + index, std::move(item));
  // Keeps the same tab selected when one is inserted at or before it: with 2 selected, an insert
  // at 1 makes it 3. With no selection, -1 is below any index and stays.
  if (m_nSelectedIndex >= index) m_nSelectedIndex++;
  LayoutTabs();
  return index;
}

// Returns null for a bad index, including the -1 of a failed search, so callers can pass on the
// result of GetTabIndex or TabAtPoint unchecked.
TabItem* CDuiTabCtrl::GetTabItem(int index) const {
  if (index < 0 || index >= GetTabCount()) return nullptr;
  return m_vecItem[index].get();
}

// The first match wins. An empty name finds the first tab without a name.
int CDuiTabCtrl::GetTabIndex(const CString& name) const {
  for (int i = 0; i < GetTabCount(); i++)
    if (m_vecItem[i]->strName == name) return i;
  return -1;
}

TabItem* CDuiTabCtrl::GetTabItem(const CString& name) const { return GetTabItem(GetTabIndex(name)); }

// Returns the index selected before the call. A bad index or the current one changes nothing and
// sends no notice: going from 0 to 2 returns 0, and asking for 2 again returns 2.
int CDuiTabCtrl::SelectTab(int index) {
  if (index < 0 || index >= GetTabCount() || index == m_nSelectedIndex) return m_nSelectedIndex;
  int previous = m_nSelectedIndex;
  m_nSelectedIndex = index;
  // The handler sees the new selection before the pages change.
  NotifyParent(MSG_BUTTON_DOWN, (WPARAM)index, (LPARAM)previous);
  // Works from m_nSelectedIndex and not from the argument, so a selection made by the handler
  // meanwhile is respected.
  ShowSelectedPage();
  UpdateControl(TRUE);
  return previous;
}

int CDuiTabCtrl::SelectTab(const CString& name) {
  int index = GetTabIndex(name);
  if (index < 0) return m_nSelectedIndex;
  return SelectTab(index);
}

// Brings page visibility in line with m_nSelectedIndex. Other pages are hidden before the selected
// one is shown, so two are not visible at once. With -1 all pages end up hidden.
void CDuiTabCtrl::ShowSelectedPage() {
  for (int i = 0; i < GetTabCount(); i++) {
    CDuiPanel* page = m_vecItem[i]->pControl;
    if (!page || i == m_nSelectedIndex) continue;
    if (page->GetVisible()) {
      // Native windows are hidden explicitly, while the page still counts as visible.
      DuiWidget::HideNativeWindows(page);
      page->SetVisible(FALSE);
    }
  }
  if (TabItem* item = GetTabItem(m_nSelectedIndex))
    if (item->pControl && !item->pControl->GetVisible()) item->pControl->SetVisible(TRUE);
}

BOOL CDuiTabCtrl::IsTabVisible(int index) const {
  TabItem* item = GetTabItem(index);
  return item ? item->bVisible : FALSE;
}

// Takes the tab out of the strip or puts it back, and the tabs behind it move up or down. The
// selection and the page's visibility are left alone.
void CDuiTabCtrl::SetTabVisible(int index, BOOL visible) {
  TabItem* item = GetTabItem(index);
  if (!item || item->bVisible == visible) return;
  item->bVisible = visible;
  LayoutTabs();
  UpdateControl(TRUE);
}

BOOL CDuiTabCtrl::SetTabTitle(const CString& name, const CString& title) {
  TabItem* item = GetTabItem(name);
  if (!item) return FALSE;
  item->strTitle = title;
  UpdateControl(TRUE);
  return TRUE;
}

// Removes the tab and destroys its page. Deleting the selected tab leaves no selection; the caller
// picks the next one.
BOOL CDuiTabCtrl::DeleteTab(int index) {
  if (index < 0 || index >= GetTabCount()) return FALSE;
  // The item leaves the vector before its page is destroyed, so nothing that walks the tabs
  // meanwhile meets a dying page. The local pointer frees the item on return.
  std::unique_ptr<TabItem> item = std::move(m_vecItem[index]);
  m_vecItem.erase(m_vecItem.begin() + index);
  DuiWidget::DestroyChildControl(this, item->pControl);
  item->pControl = nullptr;
  // Indexes behind the gap drop by one: with 3 selected, deleting 1 makes it 2.
  if (m_nSelectedIndex == index)
    m_nSelectedIndex = -1;
  else if (m_nSelectedIndex > index)
    m_nSelectedIndex--;
  // Hover and press are stored as indexes too and may now mean another tab, so both are dropped.
  m_nHoverIndex = m_nDownIndex = -1;
  LayoutTabs();
  UpdateControl(TRUE);
  return TRUE;
}

void CDuiTabCtrl::DeleteAllTabs() {
  while (GetTabCount() > 0) DeleteTab(GetTabCount() - 1);
}

// ---- layout

CRect CDuiTabCtrl::GetStripRect() const {
  // The strip is as thick as its largest visible tab: heights 30 and 50 give 50. It reads the tab
  // rectangles, so LayoutTabs must have run first.
  int extent = 0;
  for (const auto& item : m_vecItem) {
    if (!item->bVisible) continue;
    extent = std::max(extent, m_bVertical ? (int)item->rc.Width() : (int)item->rc.Height());
  }
  if (extent == 0)
    extent = m_bVertical ? (m_nTabWidth ? m_nTabWidth : kDefaultTabWidth)
                         : (m_nTabHeight ? m_nTabHeight : kDefaultTabHeight);
  // The thickness is cut to the control, so in a very small control the strip takes all the room
  // and the page area is empty.
  if (m_bVertical) return CRect(m_rc.left, m_rc.top, std::min((int)m_rc.right, (int)m_rc.left + extent), m_rc.bottom);
  return CRect(m_rc.left, m_rc.top, m_rc.right, std::min((int)m_rc.bottom, (int)m_rc.top + extent));
}

CRect CDuiTabCtrl::GetPageRect() const {
  CRect strip = GetStripRect();
  if (m_bVertical) return CRect(strip.right, m_rc.top, m_rc.right, m_rc.bottom);
  return CRect(m_rc.left, strip.bottom, m_rc.right, m_rc.bottom);
}

// Places the tabs one after another from the control's corner. It has to run after any change to
// the tabs, their sizes or m_rc, since hit tests and drawing use the stored rectangles.
void CDuiTabCtrl::LayoutTabs() {
  int x = m_rc.left;
  int y = m_rc.top;
  for (auto& item : m_vecItem) {
    if (!item->bVisible) {
      // An empty rectangle keeps a hidden tab from being drawn, and it takes neither room nor gap.
      item->rc.SetRectEmpty();
      continue;
    }
    CSize frame;
    if (item->pImage)
      frame = CSize((int)item->pImage->GetWidth() / item->nImageCount, (int)item->pImage->GetHeight());
    else if (item->nImageIndex >= 0 && m_pImage)
      frame = m_sizeImage;
    // A fixed size wins over the image, and the image over the default. An own image of 96 by 32
    // with 4 frames and a title gives 24 by 52, the extra 20 being room for the title.
    int w = m_nTabWidth ? m_nTabWidth : (frame.cx ? (int)frame.cx : kDefaultTabWidth);
    int h = m_nTabHeight ? m_nTabHeight
                         : (frame.cy ? (int)frame.cy + (item->strTitle.IsEmpty() ? 0 : 20) : kDefaultTabHeight);
    item->rc = CRect(x, y, x + w, y + h);
    if (m_bVertical)
      y += h + m_nTabGap;
    else
      x += w + m_nTabGap;
  }
}

void CDuiTabCtrl::SetControlRect(CRect rc) {
  m_rc = rc;
  // The tabs are laid out first because the strip's thickness, and with it the position of the
  // pages, comes from their rectangles.
  LayoutTabs();
  // Pages are placed below (or beside) the strip by a "pos" of their own.
  CRect strip = GetStripRect();
  // The offset is relative to the control: a horizontal strip 30 high gives "0,30,-0,-0".
  CString pos;
  if (m_bVertical)
    pos.Format(L"%d,0,-0,-0", (int)strip.Width());
  else
    pos.Format(L"0,%d,-0,-0", (int)strip.Height());
  // The new positions must be set before the base call below, which handles the children. Pages
  // whose text is unchanged are skipped.
  for (auto& item : m_vecItem)
    if (item->pControl && item->pControl->GetPosStr() != pos) item->pControl->SetPos(pos, FALSE);
  CDuiPanel::SetControlRect(rc);
  // Repeated so that the tab rectangles match m_rc as the base call leaves it.
  LayoutTabs();
}

// Hidden tabs and gaps give -1. A rectangle excludes its right and bottom edge, so tabs that touch
// cannot both match.
int CDuiTabCtrl::TabAtPoint(CPoint point) const {
  for (int i = 0; i < GetTabCount(); i++)
    if (m_vecItem[i]->bVisible && m_vecItem[i]->rc.PtInRect(point)) return i;
  return -1;
}

CControlBase* CDuiTabCtrl::HitTestControl(CPoint point) {
  if (!GetVisible() || IsHidden() || GetDisable() || !m_rc.PtInRect(point)) return nullptr;
  // Inside the strip the control answers itself and its children are not asked. Bare strip between
  // or behind tabs counts just when the control responds to the mouse; below or beside the strip
  // the panel looks for a child.
  if (GetStripRect().PtInRect(point)) return TabAtPoint(point) >= 0 || GetRresponse() ? this : nullptr;
  return CDuiPanel::HitTestControl(point);
}

// ---- mouse

BOOL CDuiTabCtrl::CheckHoverChange(CPoint point) { return TabAtPoint(point) != m_nHoverIndex; }

BOOL CDuiTabCtrl::OnMouseMove(UINT, CPoint point) {
  int hover = TabAtPoint(point);
  // Repaints just when another tab, or none, is under the mouse, not on every move.
  if (hover == m_nHoverIndex) return FALSE;
  m_nHoverIndex = hover;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiTabCtrl::OnMouseLeave() {
  if (m_nHoverIndex < 0) return FALSE;
  m_nHoverIndex = -1;
  UpdateControl(TRUE);
  return TRUE;
}

// A plain tab is selected on the press. The pressed index is stored even when it is -1, so a
// release over a tab after a press elsewhere matches nothing.
BOOL CDuiTabCtrl::OnLButtonDown(UINT, CPoint point) {
  int index = TabAtPoint(point);
  m_nDownIndex = index;
  TabItem* item = GetTabItem(index);
  if (!item) return FALSE;
  if (!item->strAction.IsEmpty() || !item->strOutLink.IsEmpty()) return TRUE;  // acts on the release
  SelectTab(index);
  return TRUE;
}

BOOL CDuiTabCtrl::OnLButtonUp(UINT, CPoint point) {
  int index = TabAtPoint(point);
  int down = m_nDownIndex;
  // Cleared before any return, so that one press can serve one release at most.
  m_nDownIndex = -1;
  TabItem* item = GetTabItem(index);
  if (!item || index != down) return FALSE;
  CDlgBase* dlg = GetParentDialog();
  // An action takes precedence over a link when a tab has both. A tab with either one is not
  // selected by the mouse.
  if (!item->strAction.IsEmpty()) {
    if (dlg) dlg->DoAction(this, item->strAction);
    return TRUE;
  }
  if (!item->strOutLink.IsEmpty()) {
    // The dialog's link action opens http and https only, and logs anything else.
    if (dlg) dlg->DoAction(this, L"link:" + item->strOutLink);
    return TRUE;
  }
  // A plain tab was already dealt with on the press.
  return FALSE;
}

// ---- drawing

void CDuiTabCtrl::Draw(HDC hDC, CRect rcUpdate) {
  // The panel is drawn first, so the tabs lie on top of it.
  CDuiPanel::Draw(hDC, rcUpdate);
  Gdiplus::Graphics g(hDC);
  for (int i = 0; i < GetTabCount(); i++) {
    const TabItem& item = *m_vecItem[i];
    if (!item.bVisible || item.rc.IsRectEmpty()) continue;
    BOOL selected = i == m_nSelectedIndex;
    BOOL hover = i == m_nHoverIndex;
    Gdiplus::Rect rc(item.rc.left, item.rc.top, item.rc.Width(), item.rc.Height());
    Gdiplus::ARGB fill = selected ? m_clrSelect : (hover ? m_clrHover : 0);
    // The top byte is alpha: a fully transparent colour, and the 0 of an idle tab, need no fill.
    if (fill >> 24) {
      Gdiplus::SolidBrush brush(fill);
      g.FillRectangle(&brush, rc);
    }
    Gdiplus::Bitmap* back = selected ? m_pImageSelect : (hover ? m_pImageHover : nullptr);
    if (back) DrawImageFrameNineGrid(g, back, rc, 0, 1, m_nFrameCorner, m_nFrameCorner);
    CRect rcText = item.rc;
    if (item.pImage || (item.nImageIndex >= 0 && m_pImage)) {
      Gdiplus::Bitmap* image = item.pImage ? item.pImage : m_pImage;
      int count = item.pImage ? item.nImageCount : m_nImagePicCount;
      int frameW = (int)image->GetWidth() / std::max(1, count);
      int frameH = (int)image->GetHeight();
      // In a tab's own image frame 0 is normal, 1 hover and 2 selected, cut to the last frame
      // there is: with two frames a selected tab uses 1, with one frame 0. A frame of the strip's
      // image stays the same in every state.
      int frame =
          item.pImage ? (selected ? std::min(2, count - 1) : (hover ? std::min(1, count - 1) : 0)) : item.nImageIndex;
      // Without a title the image is centred in the height; with one it moves to the top to leave
      // room below.
      int top = item.strTitle.IsEmpty() ? item.rc.top + (item.rc.Height() - frameH) / 2 : item.rc.top + 2;
      DrawImageFrame(g, image, Gdiplus::Rect(item.rc.left + (item.rc.Width() - frameW) / 2, top, frameW, frameH), frame,
                     item.pImage ? count : m_nImagePicCount);
      // The title gets what is left under the image. The limit keeps the rectangle from turning
      // upside down when the image is taller than the tab.
      rcText.top = std::min((int)rcText.bottom, top + frameH);
    }
    if (item.strTitle.IsEmpty()) continue;
    Gdiplus::ARGB color = m_clrText;
    // A colour of 0 means not set. A selected tab without a colour of its own still takes the
    // hover colour under the mouse, and otherwise the normal one.
    if (selected && m_clrTextSelect)
      color = m_clrTextSelect;
    else if (hover && m_clrTextHover)
      color = m_clrTextHover;
    DuiWidget::DrawWidgetText(g, item.strTitle, rcText, m_strFont, m_nFontWidth, m_fontStyle, color, m_uAlignment,
                              m_uVAlignment);
  }
}
