// CControlBase: placement by "pos", visibility, the child tree, event routing and the cached
// memory bitmap of a control.
#include "platform/toolkit/ControlBase.h"

#include <algorithm>

#include "platform/toolkit/DuiPanel.h"
#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/DuiLog.h"

CControlBase::CControlBase(HWND hWnd, CDuiObject* parent) : m_hWnd(hWnd) {
  m_pParentDuiObject = parent;
  // The parent is only recorded here; the control joins the parent's child list, and its
  // ownership, through AddControl.
  m_uID = AllocateControlId();
}

CControlBase::~CControlBase() {
  // The dialog is told first, while the parent chain can still be walked. Children are deleted
  // next because their own destructors climb through this object to reach the same dialog.
  if (CDlgBase* dlg = GetParentDialog()) dlg->OnControlRemoved(this);
  for (auto* c : m_vecControl) delete c;
  m_vecControl.clear();
  // The handler may have been bound to another object since, so its link is cleared only if it
  // still points here.
  if (m_pDuiHandler && m_pDuiHandler->GetDuiObject() == this) m_pDuiHandler->SetDuiObject(nullptr);
  DuiFreeMemoryDC(m_hMemDC, m_hMemBitmap, m_hMemOldBitmap);
}

BOOL CControlBase::IsClassTag(const wchar_t* tag) const {
  return tag && (wcscmp(tag, GetClassTag()) == 0 || wcscmp(tag, L"control") == 0);
}

// While loading, "pos" and "show" are only stored; afterwards they also trigger placement or a
// repaint. Names not handled here go to the base class, whose result tells LoadXml whether the
// attribute was taken.
HRESULT CControlBase::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"pos") {
    SetPos(value, !loading);
  } else if (name == L"show") {
    // Every value other than "0" and "false" shows the control, an empty one included.
    m_bIsVisible = !(value == L"0" || value == L"false");
    if (!loading) UpdateControl(TRUE, TRUE);
  } else if (name == L"width") {
    m_nWidth = DuiStringToInt(value);
  } else if (name == L"height") {
    m_nHeight = DuiStringToInt(value);
  } else if (name == L"action") {
    m_strAction = value;
  } else if (name == L"tip") {
    m_strTooltip = DuiSystem::ParseDuiString(value);
  } else if (name == L"tip-width") {
    m_nTipWidth = DuiStringToInt(value);
  } else if (name == L"duimsg") {
    int at = 0;
    HRESULT hr = S_OK;
    // Tokenize makes at negative when no token is left. An unknown event name turns the result
    // into E_FAIL, but the names after it are still enabled.
    for (CString tok = value.Tokenize(L", ", at); at >= 0; tok = value.Tokenize(L", ", at))
      if (!EnableEventNotify(tok)) hr = E_FAIL;
    return hr;
  } else if (name == L"taskmsg") {
    m_bTaskMsg = DuiStringToBool(value);
  } else if (name == L"disable") {
    SetDisable(DuiStringToBool(value));
  } else if (name == L"response") {
    m_bRresponse = DuiStringToBool(value);
  } else if (name == L"tabstop") {
    m_bTabStop = DuiStringToBool(value);
  } else if (name == L"dblclk") {
    m_bDblClk = DuiStringToBool(value);
  } else {
    return CDuiObject::SetAttribute(name, value, loading);
  }
  return S_OK;
}

BOOL CControlBase::LoadXml(pugi::xml_node node, BOOL loading) {
  if (!node) return FALSE;
  // The frame count must be known before the image is cut into frames.
  if (pugi::xml_attribute count = node.attribute("img-count"))
    SetAttribute(L"img-count", DuiUtf8ToWide(count.value()), loading);
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    CString name = DuiUtf8ToWide(a.name());
    // Already applied before the loop.
    if (name == L"img-count") continue;
    CString value = DuiUtf8ToWide(a.value());
    if (FAILED(SetAttribute(name, value, loading)))
      DuiLogEvent(LOG_LEVEL_WARNING, L"%s \"%s\": attribute %s=\"%s\" not taken", GetClassTag(),
                  (const wchar_t*)m_strName, (const wchar_t*)name, (const wchar_t*)value);
  }
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    CString tag = DuiUtf8ToWide(child.name());
    if (IsOwnElement(tag)) continue;
    CControlBase* control = DuiSystem::CreateControlByTag(tag, m_hWnd, this);
    if (!control) {
      DuiLogUnknownElement(GetClassTag(), m_strName, tag);
      continue;
    }
    // The child joins the tree before its own XML is read, so its attributes can already find the
    // parent and the dialog.
    AddControl(control);
    control->LoadXml(child, loading);
  }
  return TRUE;
}

// ---------------------------------------------------------------- drawing

void CControlBase::DrawControl(HDC hDC, CRect rcUpdate) {
  if (!m_bIsVisible || m_bIsHide) return;
  CRect area;
  // Children receive the intersected area rather than rcUpdate, so nothing is drawn outside an
  // ancestor. A hidden or untouched control ends the walk for its whole subtree.
  if (!area.IntersectRect(m_rc, rcUpdate)) return;
  int saved = SaveDC(hDC);
  IntersectClipRect(hDC, area.left, area.top, area.right, area.bottom);
  Draw(hDC, area);
  // This control's clip is undone before the children draw, as each sets its own. Later children
  // paint over earlier ones.
  RestoreDC(hDC, saved);
  for (auto* c : m_vecControl) c->DrawControl(hDC, area);
}

void CControlBase::UpdateControl(BOOL bUpdate, BOOL bVisible) {
  // Clearing m_bUpdate marks the cached drawing as stale. It happens before the visibility test,
  // so a control changed while hidden is redrawn when it is shown again.
  if (bUpdate) m_bUpdate = FALSE;
  // bVisible set to TRUE skips the test. SetVisible and SetHidden need that, because a control
  // just hidden must still have its old area repainted.
  if (!bVisible && !IsControlVisible()) return;
  if (CDlgBase* dlg = GetParentDialog())
    dlg->InvalidateArea(&m_rc);
  else if (HWND h = GetHostHwnd())
    InvalidateRect(h, &m_rc, FALSE);
}

void CControlBase::SetDrawnValid(BOOL bValid, UINT nPassOn) {
  m_bUpdate = bValid;
  for (auto* c : m_vecControl) c->SetDrawnValid(bValid, nPassOn);
}

// Frees the cached bitmaps of the whole subtree. The zeroed size and the stale mark make the next
// drawing build them anew.
void CControlBase::ReleaseDrawingMemory() {
  DuiFreeMemoryDC(m_hMemDC, m_hMemBitmap, m_hMemOldBitmap);
  m_hMemOldBitmap = nullptr;
  m_sizeMem = CSize(0, 0);
  m_bUpdate = FALSE;
  for (auto* c : m_vecControl) c->ReleaseDrawingMemory();
}

// Returns TRUE only when the bitmap was created anew, on first use or after a size change. The
// background copy or black fill runs on every call, also when the bitmap is kept.
BOOL CControlBase::PrepareMemoryBitmap(HDC hDC, int width, int height, BOOL bCopyBackground) {
  // Sizes below one are raised so that an empty control still gets a bitmap of one pixel.
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  BOOL made = FALSE;
  if (!m_hMemDC || m_sizeMem.cx != width || m_sizeMem.cy != height) {
    DuiMakeMemoryDC(hDC, width, height, m_hMemDC, m_hMemBitmap, m_hMemOldBitmap);
    m_sizeMem = CSize(width, height);
    made = TRUE;
  }
  RECT all = {0, 0, width, height};
  if (bCopyBackground && hDC)
    BitBlt(m_hMemDC, 0, 0, std::min(width, (int)m_rc.Width()), std::min(height, (int)m_rc.Height()), hDC, m_rc.left,
           m_rc.top, SRCCOPY);
  else
    FillRect(m_hMemDC, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  return made;
}

// ---------------------------------------------------------------- place

static int PosValue(CString v, int lo, int hi, int selfStart, bool isEnd, bool& ok) {
  // Turns one part of "pos" into a coordinate between the parent's edges lo and hi. The examples
  // below use lo 100 and hi 300.
  v.Trim();
  if (v.IsEmpty()) {
    // An empty part is reported as malformed but still yields the matching parent edge, so the
    // control gets a usable place.
    ok = false;
    return isEnd ? hi : lo;
  }
  auto number = [&](const CString& s) {
    const wchar_t* p = s;
    if (*p == L'-' || *p == L'+') ++p;
    // An optional sign must be followed by a digit; otherwise ok is cleared and the caller logs
    // the whole text.
    if (*p < L'0' || *p > L'9') ok = false;
    return DuiStringToInt(s);
  };
  // Offset from the middle: "|-20" gives 200 - 20 = 180.
  if (v[0] == L'|') return (lo + hi) / 2 + number(v.Mid(1));
  // For a right or bottom edge, "+" measures from the control's own start: with a start of 120,
  // "+50" gives 170. For a left or top edge it counts from lo, giving 150.
  if (v[0] == L'+') return (isEnd ? selfStart : lo) + number(v.Mid(1));
  // Share of the parent's extent: "25%" gives 100 + 200 * 25 / 100 = 150. This is tested before
  // the minus sign, so "-10%" is a negative share and gives 80.
  if (v[v.GetLength() - 1] == L'%') return lo + (hi - lo) * number(v.Left(v.GetLength() - 1)) / 100;
  // Distance back from the far edge: "-10" gives 290.
  if (v[0] == L'-') return hi - number(v.Mid(1));
  return lo + number(v);
}

CRect CControlBase::PlaceByPos(const CString& pos, const CRect& rcParent, CSize sizeNatural) {
  // Without a position the control fills its parent.
  if (pos.IsEmpty()) return rcParent;
  std::vector<CString> parts;
  int at = 0;
  CString text = pos;
  // Splitting by hand keeps empty parts: "10,,30" yields three, so the gap is noticed instead of
  // the values sliding together.
  for (;;) {
    int comma = text.Find(L',', at);
    parts.push_back(comma < 0 ? text.Mid(at) : text.Mid(at, comma - at));
    if (comma < 0) break;
    at = comma + 1;
  }
  bool ok = true;
  CRect rc;
  if (parts.size() >= 4) {
    rc.left = PosValue(parts[0], rcParent.left, rcParent.right, 0, false, ok);
    rc.top = PosValue(parts[1], rcParent.top, rcParent.bottom, 0, false, ok);
    // The left and top edges must be known by now, since they are the start for "+". In a parent
    // at 0,0 "10,10,+80,+20" gives 10, 10, 90, 30.
    rc.right = PosValue(parts[2], rcParent.left, rcParent.right, rc.left, true, ok);
    rc.bottom = PosValue(parts[3], rcParent.top, rcParent.bottom, rc.top, true, ok);
  } else if (parts.size() >= 2) {
    rc.left = PosValue(parts[0], rcParent.left, rcParent.right, 0, false, ok);
    rc.top = PosValue(parts[1], rcParent.top, rcParent.bottom, 0, false, ok);
    // With two parts the size comes from sizeNatural; a side without a natural size stretches to
    // the parent's far edge.
    rc.right = sizeNatural.cx > 0 ? rc.left + sizeNatural.cx : rcParent.right;
    rc.bottom = sizeNatural.cy > 0 ? rc.top + sizeNatural.cy : rcParent.bottom;
  } else {
    ok = false;
    rc = rcParent;
  }
  // Three parts are used as two and more than four as the first four, but both are logged as
  // malformed.
  if (parts.size() != 2 && parts.size() != 4) ok = false;
  if (!ok) DuiLogEvent(LOG_LEVEL_WARNING, L"pos \"%s\" is malformed", (const wchar_t*)pos);
  // Crossed edges collapse to zero size at the left or top. In a parent 200 wide, a left of "-10"
  // and a right of "50" give 190 and 50, so right becomes 190.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

void CControlBase::SetPositionWithParent(CRect rcParent) {
  CSize natural = GetNaturalSize();
  // An explicit width or height replaces the natural one. PlaceByPos uses these sizes only when
  // "pos" has two parts.
  if (m_nWidth > 0) natural.cx = m_nWidth;
  if (m_nHeight > 0) natural.cy = m_nHeight;
  SetControlRect(PlaceByPos(m_strPos, rcParent, natural));
}

void CControlBase::SetControlRect(CRect rc) {
  // Only a change of size makes the cached drawing stale; a plain move keeps it.
  if (rc.Width() != m_rc.Width() || rc.Height() != m_rc.Height()) m_bUpdate = FALSE;
  m_rc = rc;
  // Children are placed again even after a plain move, because their rectangles are computed from
  // m_rc and not relative to it.
  for (auto* c : m_vecControl) c->SetPositionWithParent(m_rc);
}

void CControlBase::SetPos(const CString& pos, BOOL relayout) {
  m_strPos = pos;
  if (!relayout) return;
  // The old area is remembered so that both the place left and the place taken are repainted at
  // the end.
  CRect old = m_rc;
  if (CControlBase* p = GetParentControl()) {
    // The parent places its children (a layout or a scrolling panel moves them together).
    p->SetControlRect(p->GetRect());
  } else {
    CRect parentRect;
    if (CDlgBase* dlg = GetParentDialog()) {
      // Before the dialog has a window there is no client area to ask for, so its stored size is
      // used.
      if (dlg->m_hWnd)
        dlg->GetClientRect(&parentRect);
      else
        parentRect = CRect(CPoint(0, 0), dlg->GetDialogSize());
    }
    SetPositionWithParent(parentRect);
  }
  if (CDlgBase* dlg = GetParentDialog()) {
    dlg->InvalidateArea(&old);
    dlg->InvalidateArea(&m_rc);
  }
}

// ---------------------------------------------------------------- show and hide

void CControlBase::SetVisible(BOOL visible) {
  // This flag and the one in SetHidden are independent: a control shows only if it is visible and
  // not hidden, so clearing one does not override the other.
  if (m_bIsVisible == visible) return;
  m_bIsVisible = visible;
  UpdateControl(TRUE, TRUE);
}

void CControlBase::SetHidden(BOOL hide) {
  if (m_bIsHide == hide) return;
  m_bIsHide = hide;
  UpdateControl(TRUE, TRUE);
}

BOOL CControlBase::IsControlVisible() const {
  // One invisible or hidden ancestor is enough to make the control invisible.
  for (const CControlBase* c = this; c; c = c->GetParentControl())
    if (!c->m_bIsVisible || c->m_bIsHide) return FALSE;
  return TRUE;
}

void CControlBase::SetDisable(BOOL disable) {
  if (m_bIsDisable == disable) return;
  m_bIsDisable = disable;
  UpdateControl(TRUE);
}

// ---------------------------------------------------------------- input

BOOL CControlBase::OnMouseMove(UINT, CPoint point) {
  BOOL inside = m_rc.PtInRect(point);
  BOOL changed = inside != m_bMouseInside;
  m_bMouseInside = inside;
  // CheckHoverChange runs only when the pointer crosses the control's edge; moves that stay inside
  // or outside return FALSE at once.
  return changed && CheckHoverChange(point);
}
BOOL CControlBase::OnLButtonDown(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnLButtonUp(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnLButtonDblClk(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnRButtonDown(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnRButtonUp(UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnMouseLeave() {
  // Forgetting the pointer here lets the next move inside count as entering again.
  m_bMouseInside = FALSE;
  return FALSE;
}
BOOL CControlBase::OnScroll(BOOL, UINT, CPoint) { return FALSE; }
BOOL CControlBase::OnKeyDown(UINT, UINT, UINT) { return FALSE; }

BOOL CControlBase::SetControlFocus(BOOL focus) {
  if (m_bIsFocus == focus) return FALSE;
  m_bIsFocus = focus;
  return FALSE;
}

CControlBase* CControlBase::HitTestControl(CPoint point) {
  if (!m_bIsVisible || m_bIsHide || !m_rc.PtInRect(point)) return nullptr;
  // Searches in reverse of the drawing order, so the child painted on top wins. Children lying
  // outside this rectangle are not reached.
  for (auto it = m_vecControl.rbegin(); it != m_vecControl.rend(); ++it)
    if (CControlBase* c = (*it)->HitTestControl(point)) return c;
  // A disabled or non-responding control lets the point through to whatever lies beneath it,
  // though its children were still offered it above.
  return (m_bRresponse && !m_bIsDisable) ? this : nullptr;
}

void CControlBase::FocusHostWindow() {
  if (HWND h = GetHostHwnd()) ::SetFocus(h);
}

// ---------------------------------------------------------------- events

static UINT EventCodeOf(const CString& name) {
  static const struct {
    const wchar_t* name;
    UINT code;
  } table[] = {{L"mousemove", MSG_MOUSE_MOVE},       {L"mouseldown", MSG_MOUSE_LDOWN}, {L"mouselup", MSG_MOUSE_LUP},
               {L"mouseldblclk", MSG_MOUSE_LDBLCLK}, {L"mouserdown", MSG_MOUSE_RDOWN}, {L"mouserup", MSG_MOUSE_RUP},
               {L"mouserdblclk", MSG_MOUSE_RDBLCLK}, {L"keydown", MSG_KEY_DOWN}};
  for (const auto& e : table)
    if (name == e.name) return e.code;
  // Zero stands for an unknown name, and EnableEventNotify relies on it.
  return 0;
}

BOOL CControlBase::EnableEventNotify(const CString& eventName) {
  UINT code = EventCodeOf(eventName);
  if (!code) return FALSE;
  // Each event has one bit, counted from MSG_MOUSE_MOVE; the codes in the table must stay within
  // 32 of it to fit the mask.
  m_uEventNotify |= 1u << (code - MSG_MOUSE_MOVE);
  // Leaving has no name of its own in the table, so asking for moves also turns it on.
  if (code == MSG_MOUSE_MOVE) m_uEventNotify |= 1u << (MSG_MOUSE_LEAVE - MSG_MOUSE_MOVE);
  return TRUE;
}

BOOL CControlBase::IsEventNotify(UINT msg) const {
  // The range test comes before the shift, as a smaller msg would wrap around to a huge shift
  // count.
  return msg >= MSG_MOUSE_MOVE && msg <= MSG_KEY_DOWN && (m_uEventNotify & (1u << (msg - MSG_MOUSE_MOVE)));
}

LRESULT CControlBase::NotifyParent(UINT msg, WPARAM wParam, LPARAM lParam) {
  return OnControlMessage(m_uID, msg, wParam, lParam);
}

LRESULT CControlBase::OnControlMessage(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam) {
  // NotifyParent enters here with the control's own id. The parent gets the same id, finds the
  // child in the loop below and dispatches the event for it. A control without a parent control
  // dispatches directly.
  if (uID == m_uID) {
    // Our own event: the parent routes it as an event of its child.
    if (CControlBase* parent = GetParentControl()) return parent->OnControlMessage(uID, msg, wParam, lParam);
    return DuiSystem::DispatchControlEvent(this, msg, wParam, lParam);
  }
  // Only direct children are searched; an id not found among them is dispatched as an event of
  // this control.
  for (auto* c : m_vecControl)
    if (c->GetID() == uID) return DuiSystem::DispatchControlEvent(c, msg, wParam, lParam);
  return DuiSystem::DispatchControlEvent(this, msg, wParam, lParam);
}

// ---------------------------------------------------------------- tooltips

void CControlBase::ShowTooltip(const CString& text, CRect rc, int maxWidth) {
  if (CDlgBase* dlg = GetParentDialog()) dlg->SetTooltip(this, text, rc, maxWidth);
}

void CControlBase::HideTooltip() {
  if (CDlgBase* dlg = GetParentDialog()) dlg->ClearTooltip();
}

// ---------------------------------------------------------------- tree

CControlBase* CControlBase::CreateChildByTag(const wchar_t* tag) {
  return DuiSystem::CreateControlByTag(tag, m_hWnd, this);
}

// Takes ownership: the child is deleted by RemoveChild, RemoveAllChildren or this control's
// destructor.
void CControlBase::AddControl(CControlBase* child) {
  if (!child) return;
  child->SetParent(this);
  m_vecControl.push_back(child);
}

BOOL CControlBase::RemoveChild(CControlBase* child) {
  auto it = std::find(m_vecControl.begin(), m_vecControl.end(), child);
  if (it == m_vecControl.end()) return FALSE;
  // The child leaves the list before it is deleted, so code run by its destructor cannot find it
  // there. Its rectangle is copied first because the repaint comes after the delete.
  m_vecControl.erase(it);
  CRect area = child->GetRect();
  delete child;
  if (CDlgBase* dlg = GetParentDialog()) dlg->InvalidateArea(&area);
  return TRUE;
}

BOOL CControlBase::RemoveChildByIdOrName(UINT id, const CString& name) {
  // Returning straight after the removal matters, since the erase invalidates this loop's
  // iterator. Only the first match among the direct children is removed.
  for (auto* c : m_vecControl)
    if (c->MatchesIdOrName(id, name)) return RemoveChild(c);
  return FALSE;
}

void CControlBase::RemoveAllChildren() {
  std::vector<CControlBase*> children;
  // The swap empties the member list before the first delete, so child destructors never meet
  // half-deleted siblings in it.
  children.swap(m_vecControl);
  for (auto* c : children) delete c;
  UpdateControl(TRUE);
}

CControlBase* CControlBase::FindControl(const CString& name) {
  // Without this test an empty name would match the first unnamed control. The search checks the
  // control itself, then each subtree in order, and returns the first match.
  if (name.IsEmpty()) return nullptr;
  if (m_strName == name) return this;
  for (auto* c : m_vecControl)
    if (CControlBase* found = c->FindControl(name)) return found;
  return nullptr;
}

CControlBase* CControlBase::FindControl(UINT id) {
  if (m_uID == id) return this;
  for (auto* c : m_vecControl)
    if (CControlBase* found = c->FindControl(id)) return found;
  return nullptr;
}

BOOL CControlBase::MatchesIdOrName(UINT id, const CString& name) const {
  // Zero and the empty name mean "not given"; a match on either of the two is enough.
  return (id != 0 && id == m_uID) || (!name.IsEmpty() && name == m_strName);
}

// Null when the parent is not a control, which ends the climbs through the tree above.
CControlBase* CControlBase::GetParentControl() const { return dynamic_cast<CControlBase*>(m_pParentDuiObject); }

CDlgBase* CControlBase::GetParentDialog() const {
  // Starts at the parent and returns the nearest enclosing dialog, or null for a control not yet
  // placed in one.
  for (CDuiObject* o = m_pParentDuiObject; o; o = o->GetParent())
    if (auto* dlg = dynamic_cast<CDlgBase*>(o)) return dlg;
  return nullptr;
}

HWND CControlBase::GetHostHwnd() const {
  CDlgBase* dlg = GetParentDialog();
  // The window given at construction serves until the dialog has one of its own.
  return (dlg && dlg->m_hWnd) ? dlg->m_hWnd : m_hWnd;
}

int CControlBase::GetParentScrollOffset() const {
  // Takes the offset of the nearest panel that has scrolling enabled; panels without it are passed
  // over and offsets of outer panels are not added.
  for (CControlBase* p = GetParentControl(); p; p = p->GetParentControl())
    if (auto* panel = dynamic_cast<CDuiPanel*>(p))
      if (panel->IsScrollEnabled()) return panel->GetScrollOffset();
  return 0;
}
