// CDuiMenu: popup menus from the skin. The menu is a small dialog of its own that runs its
// modal loop until a row is clicked, a click lands outside it, Escape is pressed or it loses
// activation; the clicked row is reported after the menu has gone, so that what the handler
// opens (a dialog, say) does not sit under a menu still on screen.
#include "platform/toolkit/DuiMenu.h"

#include <algorithm>

#include "platform/toolkit/DuiHandler.h"
#include "platform/toolkit/DuiPanel.h"
#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/controls/WidgetSupport.h"

namespace {

const int kDefaultItemHeight = 28;
const int kPadding = 2;
CDuiMenu* g_openMenu = nullptr;

// The rows' container: stacks them and hands their clicks to the menu.
class CDuiMenuPanel : public CDuiPanel {
 public:
  CDuiMenuPanel(HWND hWnd, CDuiObject* parent, CDuiMenu* menu) : CDuiPanel(hWnd, parent), m_menu(menu) {}

  static int RowHeight(CControlBase* c) {
    int h = c->GetNaturalSize().cy;
    return h > 0 ? h : kDefaultItemHeight;
  }
  int ContentHeight() {
    int h = 0;
    for (CControlBase* c : m_vecControl)
      if (c->GetVisible()) h += RowHeight(c);
    return h;
  }
  void SetControlRect(CRect rc) override {
    m_rc = rc;
    int y = rc.top + kPadding;
    for (CControlBase* c : m_vecControl) {
      if (!c->GetVisible()) continue;
      int h = RowHeight(c);
      c->SetControlRect(CRect(rc.left + kPadding, y, rc.right - kPadding, y + h));
      y += h;
    }
  }
  // The rows' own reports (press, hover) stay inside the menu; only the click goes on, and
  // only once the menu has closed.
  LRESULT OnControlMessage(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (uID == m_uID) return CDuiPanel::OnControlMessage(uID, msg, wParam, lParam);
    if (msg == MSG_BUTTON_UP)
      for (CControlBase* c : m_vecControl)
        if (c->GetID() == uID) m_menu->OnItemClicked(c);
    return 1;
  }

 private:
  CDuiMenu* m_menu;
};

// The handler of the opener or of its nearest ancestor; null when none is bound.
CDuiHandler* FindOwnerHandler(CDuiObject* object) {
  for (CDuiObject* o = object; o; o = o->GetParent())
    if (CDuiHandler* h = o->GetDuiHandler()) return h;
  return nullptr;
}

}  // namespace

CDuiMenu::CDuiMenu(UINT templateId, CWnd* parent) : CDlgBase(templateId, parent) {}

CDuiMenu::~CDuiMenu() {
  if (g_openMenu == this) g_openMenu = nullptr;
}

CDuiMenu* CDuiMenu::GetOpenMenu() { return g_openMenu; }

BOOL CDuiMenu::IsClassTag(const wchar_t* tag) const {
  return (tag && wcscmp(tag, L"menu") == 0) || CDlgBase::IsClassTag(tag);
}

BOOL CDuiMenu::LoadMenuXml(const CString& xmlText) {
  pugi::xml_document doc;
  std::string utf8 = DuiWideToUtf8(xmlText);
  if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8)) return FALSE;
  pugi::xml_node root = doc.document_element();
  // A menu written as a dialog keeps its rows in "body".
  pugi::xml_node rows = root.child("body") ? root.child("body") : root;
  // Row defaults given on the root; a row's own attributes win.
  struct RowDefault {
    const char* rootName;
    const wchar_t* rowName;
  };
  static const RowDefault kRowDefaults[] = {
      {"item-height", L"height"}, {"font", L"font"}, {"crtext", L"crtext"}, {"crhover", L"crhover"}};
  for (pugi::xml_attribute a : root.attributes()) {
    CString name = DuiUtf8ToWide(a.name());
    CString value = DuiUtf8ToWide(a.value());
    if (name == L"width")
      m_nMenuWidth = std::max(40, DuiStringToInt(value));
    else if (name == L"name")
      SetName(value);
    else if (name == L"crbk" || name == L"frame" || name == L"bkimg" || name == L"img-corner")
      CDlgBase::SetAttribute(name, value, TRUE);
  }
  CDuiMenuPanel* panel = new CDuiMenuPanel(nullptr, this, this);
  panel->SetID(AllocateControlId());
  CDlgBase::AddControl(panel, FALSE);
  int made = 0;
  for (pugi::xml_node rowNode : rows.children()) {
    if (rowNode.type() != pugi::node_element) continue;
    CString tag = DuiUtf8ToWide(rowNode.name());
    CControlBase* row = DuiSystem::CreateControlByTag(tag, nullptr, panel);
    if (!row) {
      DuiLogEvent(LOG_LEVEL_WARNING, L"menu %s: unknown tag <%s> skipped", (const wchar_t*)m_strName,
                  (const wchar_t*)tag);
      continue;
    }
    panel->AddControl(row);
    for (const RowDefault& d : kRowDefaults)
      if (root.attribute(d.rootName) && !rowNode.attribute(DuiWideToUtf8(d.rowName).c_str()))
        row->SetAttribute(d.rowName, DuiUtf8ToWide(root.attribute(d.rootName).value()), TRUE);
    row->LoadXml(rowNode, TRUE);
    made++;
  }
  if (made == 0) return FALSE;
  m_nMenuHeight = panel->ContentHeight() + 2 * kPadding;
  CString text;
  text.Format(L"%d", m_nMenuWidth);
  CDlgBase::SetAttribute(L"width", text, TRUE);
  text.Format(L"%d", m_nMenuHeight);
  CDlgBase::SetAttribute(L"height", text, TRUE);
  CDlgBase::SetAttribute(L"appwin", L"0", TRUE);
  CDlgBase::SetAttribute(L"topmost", L"1", TRUE);
  // Shown by OnInitDialog once it stands at the given point: shown first where dialogs go (the
  // middle of the screen), it would take a click meant for the window under it there.
  CDlgBase::SetAttribute(L"show", L"0", TRUE);
  if (m_clrFrame == 0) CDlgBase::SetAttribute(L"frame", L"C0C0C0", TRUE);
  return TRUE;
}

UINT CDuiMenu::TrackMenu(CPoint ptScreen, HWND owner) {
  m_ptShow = ptScreen;
  m_hOwner = owner;
  m_uChosenId = 0;
  m_strChosenName.Empty();
  m_strChosenAction.Empty();
  CDuiMenu* previous = g_openMenu;
  g_openMenu = this;
  DoModal();
  g_openMenu = previous;
  return m_uChosenId;
}

BOOL CDuiMenu::OnInitDialog() {
  BOOL result = CDlgBase::OnInitDialog();
  int x = m_ptShow.x;
  int y = m_ptShow.y;
  // Kept on the screen: flipped left or up when it would leave the work area.
  HMONITOR monitor = MonitorFromPoint(m_ptShow, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  if (GetMonitorInfoW(monitor, &mi)) {
    if (x + m_nMenuWidth > mi.rcWork.right) x = std::max((int)mi.rcWork.left, x - m_nMenuWidth);
    if (y + m_nMenuHeight > mi.rcWork.bottom) y = std::max((int)mi.rcWork.top, y - m_nMenuHeight);
  }
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, m_nMenuWidth, m_nMenuHeight, SWP_SHOWWINDOW);
  ::SetForegroundWindow(m_hWnd);
  return result;
}

void CDuiMenu::OnItemClicked(CControlBase* item) {
  if (m_bClosing || !item) return;
  // Separators and rows with neither name nor action choose nothing; the menu stays.
  if (item->GetName().IsEmpty() && item->GetAction().IsEmpty()) return;
  m_uChosenId = item->GetID();
  m_strChosenName = item->GetName();
  m_strChosenAction = item->GetAction();
  m_bClosing = TRUE;
  CloseDialog(IDOK);
}

BOOL CDuiMenu::PreTranslateMessage(MSG* msg) {
  if (!m_bClosing && m_hWnd) {
    switch (msg->message) {
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
        if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) {
          m_bClosing = TRUE;
          CloseDialog(IDCANCEL);
          return TRUE;  // the click only closes the menu
        }
        break;
      case WM_KEYDOWN:
        if (msg->wParam == VK_ESCAPE) {
          m_bClosing = TRUE;
          CloseDialog(IDCANCEL);
          return TRUE;
        }
        break;
      default:
        break;
    }
  }
  return CDlgBase::PreTranslateMessage(msg);
}

LRESULT CDuiMenu::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && !m_bClosing && m_hWnd) {
    // The activation going back to the owner does not close the menu: the window system hands it
    // back late when a dialog of the owner has just closed or the owner has just been shown,
    // after the menu stood. A click on the owner still closes it (PreTranslateMessage).
    HWND activated = reinterpret_cast<HWND>(lParam);
    bool toOwner = m_hOwner && activated && (activated == m_hOwner || ::IsChild(m_hOwner, activated));
    if (!toOwner) {
      m_bClosing = TRUE;
      CloseDialog(IDCANCEL);
    }
  }
  return CDlgBase::WindowProc(msg, wParam, lParam);
}

BOOL CDuiMenu::ShowMenuByName(const CString& menuName, CPoint ptScreen, CDlgBase* owner, CControlBase* opener) {
  CString text = DuiSystem::LoadXmlText(menuName, FALSE);
  if (text.IsEmpty()) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"menu %s not found", (const wchar_t*)menuName);
    return FALSE;
  }
  DuiSystem* system = DuiSystem::Instance();
  UINT templateId = system && system->GetTemplateID() ? system->GetTemplateID() : 102;
  // No parent window: the modal loop must not disable the owner, whose clicks close the menu.
  CDuiMenu* menu = new CDuiMenu(templateId, nullptr);
  if (!menu->LoadMenuXml(text)) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"menu %s holds no row", (const wchar_t*)menuName);
    delete menu;
    return FALSE;
  }
  HWND ownerHwnd = owner ? owner->GetSafeHwnd() : nullptr;
  menu->TrackMenu(ptScreen, ownerHwnd);
  UINT id = menu->GetChosenId();
  CString name = menu->GetChosenName();
  CString action = menu->GetChosenAction();
  delete menu;
  if (!action.IsEmpty()) {
    // A row's action is the owner's ("win:close" on "退出" ends the main window), and like every
    // action it reaches no handler.
    if (owner) owner->DoAction(opener, action);
  } else if (!name.IsEmpty()) {
    CDuiHandler* handler = FindOwnerHandler(opener ? (CDuiObject*)opener : (CDuiObject*)owner);
    if (handler && handler->IsBindingAlive())
      handler->OnDuiMessage(id, name, MSG_BUTTON_UP, 0, 0);
    else if (!handler)
      DuiSystem::CallAllHandlers(id, name, MSG_BUTTON_UP, 0, 0);
  }
  return TRUE;
}
