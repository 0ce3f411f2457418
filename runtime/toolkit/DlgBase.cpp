// CDlgBase: the host window of a skinned dialog: builds the controls from the "dlg" file, lays
// them out, draws them into one back buffer, routes mouse and keyboard, runs actions, the close
// message, tooltips, the tray icon and the receiving side of the hand-over.
#include "platform/toolkit/DlgBase.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include "platform/ThreadStack.h"
#include "platform/toolkit/DuiAnimateImage.h"
#include "platform/toolkit/DuiMenu.h"
#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/DuiLog.h"

namespace {
// Runs the window of a skinned dialog from its XML description to its destruction. The dialog owns
// two lists of controls: the base list is laid out and drawn first, the body list over it, and hit
// testing goes the opposite way. OnInitDialog places the window and its controls before showing
// it; after that WindowProc drives painting, mouse, keys, timers and closing. Hover, capture,
// focus and tooltip owner are bare pointers that OnControlRemoved clears, which is how the routing
// notices a control removed by a handler. The drawing memory is made on painting and given back by
// a timer.
const UINT_PTR kAnimationTimer = 0x7FF0;
const UINT_PTR kReleaseDrawingTimer = 0x7FF1;
const UINT kTrayIconId = ID_TRAY_ICON;

// A tray icon to add, with what the window's thread took for it, and where the result goes.
struct TrayIconAdd {
  // Points at the dialog's own flag, so the dialog has to outlive the run; FinishTrayIcon waits
  // for that.
  BOOL* added;
  NOTIFYICONDATAW nid;
  // Has the form of a thread routine but is also called directly when no thread is used. Either
  // way it frees the request, so the caller must not touch it afterwards.
  static DWORD WINAPI Run(void* request) {
    vandrel::ReleaseUnusedStack();
    auto* add = static_cast<TrayIconAdd*>(request);
    *add->added = ::Shell_NotifyIconW(NIM_ADD, &add->nid);
    delete add;
    return 0;
  }
};

// Destroying a top-level window takes it off the screen. DestroyWindow hides a visible one first,
// and under Wine that hiding waits up to 2 s for a window manager to confirm it; the window is
// marked hidden instead, and what lay under it is drawn again once it is gone.
void DestroyWithoutHiding(HWND hwnd) {
  LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  RECT rc{};
  // The rectangle has to be read now, since the window can no longer be asked once it is
  // destroyed. Child and invisible windows are simply destroyed.
  bool shown = (style & WS_VISIBLE) && !(style & WS_CHILD) && ::GetWindowRect(hwnd, &rc);
  // Changing the style bit directly hides nothing on the screen; it only makes DestroyWindow find
  // a window that already counts as hidden.
  if (shown) ::SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
  ::DestroyWindow(hwnd);
  // A null window means the desktop, whose coordinates are those that GetWindowRect returned.
  if (shown) ::RedrawWindow(nullptr, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Visits a control before its children, through the whole tree. The loops run over the live lists,
// so fn must not add or remove controls.
void ForEachControl(std::vector<CControlBase*>& list, void (*fn)(CControlBase*, void*), void* ctx) {
  for (auto* c : list) {
    fn(c, ctx);
    ForEachControl(c->GetControls(), fn, ctx);
  }
}
}  // namespace

CDlgBase::CDlgBase(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

CDlgBase::~CDlgBase() {
  // The window goes first, while the controls still exist, because its WM_DESTROY is handled by
  // this object.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWithoutHiding(m_hWnd);
  FinishTrayIcon();  // the thread writes into this object
  if (m_hTooltip) ::DestroyWindow(m_hTooltip);
  m_hTooltip = nullptr;
  std::vector<CControlBase*> base, body;
  // Emptied by swapping before the deletes, so whatever looks through the dialog's lists meanwhile
  // finds no half-deleted control.
  base.swap(m_vecBaseControl);
  body.swap(m_vecControl);
  for (auto* c : base) delete c;
  for (auto* c : body) delete c;
  delete m_pBkImage;
  DuiFreeMemoryDC(m_hBackDC, m_hBackBitmap, m_hBackOldBitmap);
}

BOOL CDlgBase::IsClassTag(const wchar_t* tag) const { return tag && wcscmp(tag, L"dlg") == 0; }

// The title, background colour and background image take effect at once through their setters. The
// other values are only stored and read later by OnInitDialog, layout, hit testing or drawing, so
// a new width does not resize a window that is already open.
HRESULT CDlgBase::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"title") {
    SetTitle(DuiSystem::ParseDuiString(value));
  } else if (name == L"width") {
    m_nWidth = DuiStringToInt(value);
  } else if (name == L"height") {
    m_nHeight = DuiStringToInt(value);
  } else if (name == L"size") {
    // "960,640" has its comma at index 3: Left(3) gives the width 960 and Mid(4) the height 640.
    // Without a comma both old values stay.
    int comma = value.Find(L',');
    if (comma < 0) return E_FAIL;
    m_nWidth = DuiStringToInt(value.Left(comma));
    m_nHeight = DuiStringToInt(value.Mid(comma + 1));
  } else if (name == L"min-width") {
    m_nMinWidth = DuiStringToInt(value);
  } else if (name == L"min-height") {
    m_nMinHeight = DuiStringToInt(value);
  } else if (name == L"resize") {
    m_bResize = DuiStringToBool(value);
  } else if (name == L"caption") {
    m_nCaptionHeight = DuiStringToInt(value);
  } else if (name == L"crbk") {
    SetBkColor(ParseColorText(value));
  } else if (name == L"bkimg") {
    return SetBkImage(value) ? S_OK : E_FAIL;
  } else if (name == L"img-corner") {
    m_nBkCorner = DuiStringToInt(value);
  } else if (name == L"frame") {
    m_clrFrame = ParseColorText(value);
  } else if (name == L"topmost") {
    m_bTopMost = DuiStringToBool(value);
  } else if (name == L"appwin") {
    m_bAppWin = DuiStringToBool(value);
  } else if (name == L"show") {
    // Any text but these two, an empty one included, means the window is shown.
    m_bShowWindow = !(value == L"0" || value == L"false");
  } else if (name == L"tray") {
    m_bTray = DuiStringToBool(value);
  } else if (name == L"tray-tip") {
    m_strTrayTip = DuiSystem::ParseDuiString(value);
  } else if (name == L"skinbk") {
    m_bSkinBackground = DuiStringToBool(value);
  } else {
    return CDuiObject::SetAttribute(name, value, loading);
  }
  return S_OK;
}

BOOL CDlgBase::LoadXmlContent(const CString& xmlText) {
  // The parser is handed UTF-8 and told so, which spares it from guessing the encoding.
  std::string utf8 = DuiWideToUtf8(xmlText);
  pugi::xml_document doc;
  if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8)) return FALSE;
  pugi::xml_node root = doc.child("dlg");
  if (!root) return FALSE;
  return LoadXml(root, TRUE);
}

// An attribute that is not taken or an unknown element is logged and skipped; only an empty node
// makes the load fail.
BOOL CDlgBase::LoadXml(pugi::xml_node node, BOOL loading) {
  if (!node) return FALSE;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    CString name = DuiUtf8ToWide(a.name()), value = DuiUtf8ToWide(a.value());
    if (FAILED(SetAttribute(name, value, loading)))
      DuiLogEvent(LOG_LEVEL_WARNING, L"dlg \"%s\": attribute %s=\"%s\" not taken", (const wchar_t*)m_strName,
                  (const wchar_t*)name, (const wchar_t*)value);
  }
  // The index doubles as the list choice: 0 is "base", 1 is "body".
  const char* parts[] = {"base", "body"};
  for (int part = 0; part < 2; ++part) {
    for (pugi::xml_node child = node.child(parts[part]).first_child(); child; child = child.next_sibling()) {
      // Text between the elements is a node as well, but describes no control.
      if (child.type() != pugi::node_element) continue;
      CString tag = DuiUtf8ToWide(child.name());
      CControlBase* c = DuiSystem::CreateControlByTag(tag, nullptr, this);
      if (!c) {
        DuiLogUnknownElement(L"dlg", m_strName, tag);
        continue;
      }
      // Added before its own content is loaded, so the control already has its parent and can be
      // found through the dialog while its attributes and children are read.
      AddControl(c, part == 0);
      c->LoadXml(child, loading);
    }
  }
  return TRUE;
}

CControlBase* CDlgBase::FindBaseControl(const CString& name) {
  for (auto* c : m_vecBaseControl)
    if (CControlBase* f = c->FindControl(name)) return f;
  return nullptr;
}

CControlBase* CDlgBase::FindBodyControl(const CString& name) {
  for (auto* c : m_vecControl)
    if (CControlBase* f = c->FindControl(name)) return f;
  return nullptr;
}

CControlBase* CDlgBase::FindControl(const CString& name) {
  if (name.IsEmpty()) return nullptr;
  // Base controls are asked first, so one of them hides a body control of the same name.
  if (CControlBase* c = FindBaseControl(name)) return c;
  return FindBodyControl(name);
}

CControlBase* CDlgBase::FindControl(UINT id) {
  for (auto* list : {&m_vecBaseControl, &m_vecControl})
    for (auto* c : *list)
      if (CControlBase* f = c->FindControl(id)) return f;
  return nullptr;
}

// From here on the dialog owns the control and deletes it in RemoveControl or the destructor. The
// control is not placed here; that takes a run of LayoutControls.
void CDlgBase::AddControl(CControlBase* control, BOOL base) {
  if (!control) return;
  control->SetParent(this);
  (base ? m_vecBaseControl : m_vecControl).push_back(control);
}

// Looks only at the top level of the two lists; for a control nested in another one it returns
// FALSE and deletes nothing.
BOOL CDlgBase::RemoveControl(CControlBase* control) {
  for (auto* list : {&m_vecBaseControl, &m_vecControl}) {
    auto it = std::find(list->begin(), list->end(), control);
    if (it != list->end()) {
      list->erase(it);
      // The rectangle is copied before the delete, because the area to repaint is needed after the
      // control is gone.
      CRect area = control->GetRect();
      delete control;
      InvalidateArea(&area);
      return TRUE;
    }
  }
  return FALSE;
}

// Without a window the text is only kept; OnInitDialog puts it on the window later.
void CDlgBase::SetTitle(const CString& title) {
  m_strTitle = title;
  if (m_hWnd) ::SetWindowTextW(m_hWnd, title);
}

void CDlgBase::SetBkColor(Gdiplus::ARGB color) {
  m_clrBk = color;
  InvalidateArea(nullptr);
}

// The old image is gone even if the new one fails to load; the background colour then shows alone,
// which is why a redraw is asked for in both cases.
BOOL CDlgBase::SetBkImage(const CString& image) {
  delete m_pBkImage;
  m_pBkImage = DuiSystem::LoadImageReference(image);
  InvalidateArea(nullptr);
  return m_pBkImage != nullptr;
}

// ---------------------------------------------------------------- window

BOOL CDlgBase::Create(UINT templateId, CWnd* parent) {
  // With no parent given, the window of the owning object is used if that object is a dialog.
  // OnInitDialog centres over this handle.
  if (!m_parentHwnd && !parent)
    if (CDuiObject* p = GetParent())
      if (auto* pd = dynamic_cast<CDlgBase*>(p)) m_parentHwnd = pd->m_hWnd;
  return CDialog::Create(templateId, parent);
}

INT_PTR CDlgBase::DoModal() {
  // Read in WM_KEYDOWN, where Escape closes the dialog only if this is set.
  m_modal = TRUE;
  return CDialog::DoModal();
}

BOOL CDlgBase::OnInitDialog() {
  // The skin draws the whole window: no caption or frame of the system.
  DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | (m_bResize ? WS_MAXIMIZEBOX : 0);
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
  LONG_PTR ex = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
  // WS_EX_APPWINDOW gives the window a taskbar button, WS_EX_TOOLWINDOW keeps it off the taskbar,
  // so just one of them is set.
  ex = m_bAppWin ? (ex | WS_EX_APPWINDOW) : ((ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex);
  ::SetWindowTextW(m_hWnd, m_strTitle);

  RECT area;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // The work area stands in when there is no parent window or it is not visible.
  RECT owner = area;
  if (m_parentHwnd && ::IsWindowVisible(m_parentHwnd)) ::GetWindowRect(m_parentHwnd, &owner);
  // In a work area of 1920 x 1040, a 960 x 640 dialog gets x = (0 + 1920 - 960) / 2 = 480 and y =
  // (0 + 1040 - 640) / 2 = 200.
  int x = (owner.left + owner.right - m_nWidth) / 2, y = (owner.top + owner.bottom - m_nHeight) / 2;
  // Keeps the upper left corner in the work area: a dialog 2000 wide on 1920 would start at -40
  // and is moved to 0, running over on the right instead.
  x = std::max((int)area.left, x);
  y = std::max((int)area.top, y);
  ::SetWindowPos(m_hWnd, m_bTopMost ? HWND_TOPMOST : HWND_TOP, x, y, m_nWidth, m_nHeight,
                 SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // Called outright, because Windows sends no WM_SIZE when the window already had this size.
  LayoutControls();
  if (m_bSkinBackground) ApplySkinBackground();

  m_uInstanceMessage = ::RegisterWindowMessageW(DUI_APPLICATION_MESSAGE);
  // Let a hidden window of an elevated or other instance still receive the broadcast.
  ::ChangeWindowMessageFilterEx(m_hWnd, m_uInstanceMessage, MSGFLT_ALLOW, nullptr);
  if (DuiSystem* s = DuiSystem::Instance()) s->StartPendingTimers(this);

  // The 50 ms timer is started only if either tree holds an animated image at this moment; one
  // added later does not start it here.
  bool animated = false;
  ForEachControl(
      m_vecControl,
      [](CControlBase* c, void* any) {
        if (dynamic_cast<CDuiAnimateImage*>(c)) *(bool*)any = true;
      },
      &animated);
  ForEachControl(
      m_vecBaseControl,
      [](CControlBase* c, void* any) {
        if (dynamic_cast<CDuiAnimateImage*>(c)) *(bool*)any = true;
      },
      &animated);
  if (animated) ::SetTimer(m_hWnd, kAnimationTimer, 50, nullptr);

  // The shell answers the icon's addition only after a round trip to its tray (some 60 ms under
  // Wine, where the tray window appears with the first icon): a window that shows itself has it
  // added by a thread of its own meanwhile, and its first paint waits for that to end, so the
  // tray window is up before any input is handled (appearing later, it closed a menu just opened).
  if (m_bTray) AddTrayIcon(m_bShowWindow);

  // The root handler starts now, while the window exists but before it is shown.
  if (m_pDuiHandler && m_pDuiHandler->IsBindingAlive()) m_pDuiHandler->OnInit();
  // Shown only now, so that the first paint finds every control placed and initialised.
  if (m_bShowWindow) ::ShowWindow(m_hWnd, SW_SHOW);
  return TRUE;
}

// Fills the request completely on the window's thread, then has it run by a new thread if beside
// is set, or else directly.
void CDlgBase::AddTrayIcon(BOOL beside) {
  // The empty braces zero the structure, so hIcon stays null until one of the three attempts below
  // yields an icon.
  auto* add = new TrayIconAdd{&m_bTrayAdded, {}};
  NOTIFYICONDATAW& nid = add->nid;
  nid.cbSize = NOTIFYICONDATAW_V2_SIZE;
  nid.hWnd = m_hWnd;
  nid.uID = kTrayIconId;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = WM_DUI_TRAY_ICON;
  // The skin's "trayIcon" (an .ico file under the executable's folder), else the
  // executable's first icon, else the system's.
  CString iconFile = DuiSystem::GetConfig(L"trayIcon");
  if (!iconFile.IsEmpty())
    nid.hIcon = (HICON)::LoadImageW(nullptr, DuiSystem::GetExePath() + iconFile, IMAGE_ICON,
                                    ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_LOADFROMFILE);
  if (!nid.hIcon) nid.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  if (!nid.hIcon) nid.hIcon = ::LoadIconW(nullptr, (LPCWSTR)IDI_APPLICATION);
  // The dialog's own "tray-tip" comes first, then the configured "trayTip", then the window title.
  // The copy is cut to 127 characters and a terminator.
  CString tip = !m_strTrayTip.IsEmpty() ? m_strTrayTip : DuiSystem::GetConfig(L"trayTip");
  lstrcpynW(nid.szTip, tip.IsEmpty() ? (const wchar_t*)m_strTitle : (const wchar_t*)tip, 128);
  if (beside) {
    // The thread takes the request and deletes it.
    m_hTrayThread = ::CreateThread(nullptr, 0, TrayIconAdd::Run, add, 0, nullptr);
    // If no thread could be started, the request is still ours and is run directly below.
    if (m_hTrayThread) return;
  }
  TrayIconAdd::Run(add);
}

// Returns at once when no thread was started or it has been waited for already, so painting,
// WM_DESTROY and the destructor can all call it.
void CDlgBase::FinishTrayIcon() {
  if (!m_hTrayThread) return;
  // Messages sent to this thread meanwhile are answered; posted ones and input wait.
  while (::MsgWaitForMultipleObjects(1, &m_hTrayThread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    // The peek is made for its side effect: it lets messages sent by other threads reach their
    // window procedure. Nothing leaves the queue and msg is not read. Without it such a sender
    // would hang until the thread ended.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  ::CloseHandle(m_hTrayThread);
  m_hTrayThread = nullptr;
}

// Both lists get the same full client rectangle. Without a window the configured size takes its
// place, which lets RenderToBackBuffer draw a dialog that was never created.
void CDlgBase::LayoutControls() {
  CRect rc;
  if (m_hWnd)
    ::GetClientRect(m_hWnd, &rc);
  else
    rc = CRect(0, 0, m_nWidth, m_nHeight);
  for (auto* c : m_vecBaseControl) c->SetPositionWithParent(rc);
  for (auto* c : m_vecControl) c->SetPositionWithParent(rc);
}

void CDlgBase::EnsureBackBuffer(int width, int height) {
  // A client area can be empty, and a bitmap needs at least one pixel each way.
  width = std::max(1, width);
  height = std::max(1, height);
  // With the size unchanged, the buffer and the controls' valid drawings are kept.
  if (m_hBackDC && m_sizeBack.cx == width && m_sizeBack.cy == height) return;
  DuiMakeMemoryDC(nullptr, width, height, m_hBackDC, m_hBackBitmap, m_hBackOldBitmap);
  m_sizeBack = CSize(width, height);
  // A new buffer holds nothing: every control draws anew.
  ForEachControl(
      m_vecControl, [](CControlBase* c, void*) { c->SetDrawnValid(FALSE); }, nullptr);
  ForEachControl(
      m_vecBaseControl, [](CControlBase* c, void*) { c->SetDrawnValid(FALSE); }, nullptr);
}

void CDlgBase::DrawDialog(HDC hDC, CRect rcUpdate) {
  // The clip set next must not stay on the buffer's DC: a later paint intersects its own area with
  // it and would lose whatever lies outside.
  int saved = SaveDC(hDC);
  IntersectClipRect(hDC, rcUpdate.left, rcUpdate.top, rcUpdate.right, rcUpdate.bottom);
  CRect client = m_hWnd ? CRect() : CRect(0, 0, m_nWidth, m_nHeight);
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  {
    // The background colour through GDI: GDI+ takes some 10 ms for a 940 x 540 fill here.
    DuiFillRect(hDC, rcUpdate, m_clrBk | 0xFF000000);
    // The image is always laid over the whole client area, even for a small update, so its scale
    // stays the same from paint to paint; the clip cuts off the rest.
    if (m_pBkImage) {
      Gdiplus::Graphics g(hDC);
      Gdiplus::Rect dest(0, 0, client.Width(), client.Height());
      if (m_nBkCorner > 0)
        DrawImageFrameNineGrid(g, m_pBkImage, dest, 0, 1, m_nBkCorner, m_nBkCorner);
      else
        DrawImageFrame(g, m_pBkImage, dest, 0, 1);
    }
  }
  // The order decides what covers what: base controls over the background, body controls over
  // them, and the frame last over everything.
  for (auto* c : m_vecBaseControl) c->DrawControl(hDC, rcUpdate);
  for (auto* c : m_vecControl) c->DrawControl(hDC, rcUpdate);
  DuiFrameRect(hDC, client, m_clrFrame, 1);
  RestoreDC(hDC, saved);
}

// Draws the whole dialog outside a paint message, with or without a window. The DC returned still
// belongs to the dialog, so the caller must not delete it.
HDC CDlgBase::RenderToBackBuffer() {
  CRect client(0, 0, m_nWidth, m_nHeight);
  if (m_hWnd)
    ::GetClientRect(m_hWnd, &client);
  else
    LayoutControls();
  EnsureBackBuffer(client.Width(), client.Height());
  DrawDialog(m_hBackDC, client);
  // Stops the idle timer from freeing the buffer the caller is about to read. The next WM_PAINT
  // takes the mark away again.
  m_bBackPinned = TRUE;
  return m_hBackDC;
}

// A full-window buffer (2.4 MB at 960 x 640) and the controls' cached drawings are needed only
// while painting; an idle window keeps none of them.
void CDlgBase::ReleaseDrawingMemory() {
  DuiFreeMemoryDC(m_hBackDC, m_hBackBitmap, m_hBackOldBitmap);
  m_hBackOldBitmap = nullptr;
  // EnsureBackBuffer never asks for less than 1 x 1, so a size of zero can't match and the next
  // paint builds a new buffer.
  m_sizeBack = CSize(0, 0);
  m_bBackPinned = FALSE;
  for (auto* c : m_vecBaseControl) c->ReleaseDrawingMemory();
  for (auto* c : m_vecControl) c->ReleaseDrawingMemory();
}

// A null rectangle means the whole client area. With bNow the paint happens before this returns;
// otherwise it waits for the message loop.
void CDlgBase::InvalidateArea(const CRect* rc, BOOL bNow) {
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, rc, FALSE);
  if (bNow) ::UpdateWindow(m_hWnd);
}

// ---------------------------------------------------------------- tooltips and focus

void CDlgBase::SetTooltip(CControlBase* owner, const CString& text, CRect rc, int maxWidth) {
  // One tooltip window with a single tool, id 1, serves all controls. The old tool is removed and
  // added again with the new rectangle and text.
  if (!m_hWnd) return;
  if (!m_hTooltip) {
    DuiGetCommonControls();  // the tooltip class
    m_hTooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    if (!m_hTooltip) return;
  }
  TOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = m_hWnd;
  ti.uId = 1;
  ::SendMessageW(m_hTooltip, TTM_DELTOOL, 0, (LPARAM)&ti);
  // Lets the tooltip watch the dialog's mouse messages by itself, so none have to be passed on to
  // it.
  ti.uFlags = TTF_SUBCLASS;
  ti.rect = rc;
  ti.lpszText = const_cast<wchar_t*>((const wchar_t*)text);
  ::SendMessageW(m_hTooltip, TTM_ADDTOOL, 0, (LPARAM)&ti);
  ::SendMessageW(m_hTooltip, TTM_SETMAXTIPWIDTH, 0, maxWidth > 0 ? maxWidth : 400);
  ::SendMessageW(m_hTooltip, TTM_ACTIVATE, TRUE, 0);
  m_pTooltipOwner = owner;
}

// Removes the tool only; the tooltip window stays for the next SetTooltip.
void CDlgBase::ClearTooltip() {
  if (m_hTooltip) {
    TOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = m_hWnd;
    ti.uId = 1;
    ::SendMessageW(m_hTooltip, TTM_DELTOOL, 0, (LPARAM)&ti);
  }
  m_pTooltipOwner = nullptr;
}

void CDlgBase::SetFocusControl(CControlBase* control) {
  if (control == m_pFocusControl) return;
  CControlBase* old = m_pFocusControl;
  // Set before the two controls are told, so code run by those calls already sees the new focus. A
  // null control just takes the focus away.
  m_pFocusControl = control;
  if (old && old->SetControlFocus(FALSE)) old->UpdateControl(TRUE);
  if (control && control->SetControlFocus(TRUE)) control->UpdateControl(TRUE);
}

static void CollectTabStops(std::vector<CControlBase*>& list, std::vector<CControlBase*>& out) {
  for (auto* c : list) {
    // A hidden control takes its whole subtree out of the tab order; a disabled one, below, is
    // left out itself while its children still count.
    if (!c->GetVisible() || c->IsHidden()) continue;
    if (c->GetTabStop() && !c->GetDisable()) out.push_back(c);
    CollectTabStops(c->GetControls(), out);
  }
}

void CDlgBase::MoveFocus(BOOL forward) {
  std::vector<CControlBase*> stops;
  CollectTabStops(m_vecBaseControl, stops);
  CollectTabStops(m_vecControl, stops);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), m_pFocusControl);
  size_t index;
  // With no focus, or with the focus on a control that is no longer a tab stop, Tab starts at the
  // first stop and Shift+Tab at the last.
  if (it == stops.end())
    index = forward ? 0 : stops.size() - 1;
  else {
    size_t at = it - stops.begin();
    // Wraps at both ends. With 3 stops, forward from 2 gives (2 + 1) % 3 = 0, and back from 0
    // gives (0 + 3 - 1) % 3 = 2; adding the size first keeps the unsigned value from going below
    // zero.
    index = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  }
  SetFocusControl(stops[index]);
}

// Has to run before a control's memory is gone. RouteMouse compares these pointers after calling
// handlers, and a cleared one tells it not to touch the control again.
void CDlgBase::OnControlRemoved(CControlBase* control) {
  if (m_pHoverControl == control) m_pHoverControl = nullptr;
  if (m_pCaptureControl == control) {
    m_pCaptureControl = nullptr;
    if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
  if (m_pFocusControl == control) m_pFocusControl = nullptr;
  if (m_pTooltipOwner == control) ClearTooltip();
}

// ---------------------------------------------------------------- close and actions

void CDlgBase::CloseDialog(int result) {
  if (DuiSystem* s = DuiSystem::Instance()) s->StopDialogTimers(this);
  if (result == 1)
    result = IDOK;
  else if (result == 2)
    result = IDCANCEL;
  // A modal dialog only leaves its loop with the result here; the window is not destroyed in this
  // branch.
  if (IsInModalLoop()) {
    EndModalLoop(result);
    return;
  }
  if (m_hWnd) {
    // Asked before the window is destroyed, because WM_DESTROY reports the dialog to DuiSystem as
    // gone. Closing the main dialog also ends the message loop.
    bool wasMain = DuiSystem::GetDuiDialog(0) == this;
    DestroyWithoutHiding(m_hWnd);
    if (wasMain) ::PostQuitMessage(result);
  }
}

// TRUE mostly means that the action was recognised, not that it had an effect: the window actions
// return it even without a window.
BOOL CDlgBase::DoAction(CControlBase* sender, const CString& action) {
  if (action.IsEmpty()) return FALSE;
  if (action.Left(4) == L"dlg:") {
    DuiSystem::ShowDuiDialog(action.Mid(4), this, L"", TRUE);
    return TRUE;
  }
  if (action == L"win:close" || action == L"close") {
    // Posted rather than called, so the handler that raised the action returns before the window
    // is destroyed.
    if (m_hWnd) ::PostMessageW(m_hWnd, WM_DUI_CLOSE_DIALOG, IDCANCEL, 0);
    return TRUE;
  }
  if (action == L"win:ok") {
    if (m_hWnd) ::PostMessageW(m_hWnd, WM_DUI_CLOSE_DIALOG, IDOK, 0);
    return TRUE;
  }
  if (action == L"win:min" || action == L"min") {
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_MINIMIZE);
    return TRUE;
  }
  if (action == L"win:max" || action == L"max") {
    if (m_hWnd) ::ShowWindow(m_hWnd, ::IsZoomed(m_hWnd) ? SW_RESTORE : SW_MAXIMIZE);
    return TRUE;
  }
  if (action == L"win:hide") {
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    return TRUE;
  }
  if (action.Left(5) == L"link:") {
    CString url = action.Mid(5);
    CString lower = url;
    lower.MakeLower();
    if (lower.Left(7) != L"http://" && lower.Left(8) != L"https://") {
      DuiLogEvent(LOG_LEVEL_WARNING, L"action %s refused: only http and https links open", (const wchar_t*)action);
      return FALSE;
    }
    ::ShellExecuteW(m_hWnd, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
    return TRUE;
  }
  if (action.Left(5) == L"menu:") {
    CPoint pt;
    // The menu opens at the lower left corner of the control that asked for it, or at the mouse
    // pointer if there is none.
    if (sender) {
      CRect rc = sender->GetRect();
      pt = CPoint(rc.left, rc.bottom);
      ::ClientToScreen(m_hWnd, &pt);
    } else {
      ::GetCursorPos(&pt);
    }
    return CDuiMenu::ShowMenuByName(action.Mid(5), pt, this);
  }
  DuiLogEvent(LOG_LEVEL_WARNING, L"unknown action %s", (const wchar_t*)action);
  return FALSE;
}

void CDlgBase::ApplySkinBackground() {
  int kind = 0, value = 0;
  CString file;
  if (!DuiSystem::GetSkinBackground(kind, value, file)) return;
  if (kind == 0) {
    CString name;
    // For kind 0 the value is part of an image name: 3 gives "bkpic3", loaded as "skin:bkpic3". If
    // the skin lists no such file, the background stays as it is.
    name.Format(L"bkpic%d", value);
    if (!DuiSystem::GetImageFile(name).IsEmpty()) SetBkImage(L"skin:" + name);
  } else if (kind == 1) {
    // The value has red in its lowest byte: 0x00C08040 yields red 0x40, green 0x80 and blue 0xC0,
    // so the colour becomes 0xFF4080C0. The image is dropped afterwards because it would be drawn
    // over the colour.
    SetBkColor(Gdiplus::Color::MakeARGB(255, GetRValue(value), GetGValue(value), GetBValue(value)));
    delete m_pBkImage;
    m_pBkImage = nullptr;
  } else if (kind == 2 && !file.IsEmpty()) {
    // Here the old image goes only after the new one has loaded, so a failure keeps the present
    // background.
    if (Gdiplus::Bitmap* image = DuiSystem::LoadSkinImage(file)) {
      delete m_pBkImage;
      m_pBkImage = image;
    }
  }
}

// ---------------------------------------------------------------- messages

CControlBase* CDlgBase::HitTest(CPoint point) {
  // Walks backwards because controls drawn later lie on top, and asks the body before the base for
  // the same reason.
  for (auto it = m_vecControl.rbegin(); it != m_vecControl.rend(); ++it)
    if (CControlBase* c = (*it)->HitTestControl(point)) return c;
  for (auto it = m_vecBaseControl.rbegin(); it != m_vecBaseControl.rend(); ++it)
    if (CControlBase* c = (*it)->HitTestControl(point)) return c;
  return nullptr;
}

LRESULT CDlgBase::OnNcHitTest(CPoint ptScreen) {
  CPoint pt = ptScreen;
  ::ScreenToClient(m_hWnd, &pt);
  CRect rc;
  ::GetClientRect(m_hWnd, &rc);
  if (m_bResize && !::IsZoomed(m_hWnd)) {
    const int b = 4;
    // In a client area 960 wide, x from 956 up counts as the right edge. Corners are tested before
    // the sides, since a corner point meets both conditions.
    bool l = pt.x < b, r = pt.x >= rc.right - b, t = pt.y < b, bo = pt.y >= rc.bottom - b;
    if (t && l) return HTTOPLEFT;
    if (t && r) return HTTOPRIGHT;
    if (bo && l) return HTBOTTOMLEFT;
    if (bo && r) return HTBOTTOMRIGHT;
    if (l) return HTLEFT;
    if (r) return HTRIGHT;
    if (t) return HTTOP;
    if (bo) return HTBOTTOM;
  }
  // Reporting a caption lets Windows move the window by dragging. Where a control lies in the
  // strip, the point stays client area, so that the control gets its clicks.
  if (pt.y >= 0 && pt.y < m_nCaptionHeight && !HitTest(pt)) return HTCAPTION;
  return HTCLIENT;
}

void CDlgBase::RouteMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
  CPoint pt(lParam);
  UINT flags = (UINT)wParam;
  switch (msg) {
    case WM_MOUSEMOVE: {
      if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
        // Windows reports the leaving once per request. WM_MOUSELEAVE clears the flag, and the
        // next move asks again.
        m_bTrackingLeave = ::TrackMouseEvent(&tme);
      }
      // While a button is held, the pressed control gets all moves, even those outside it, and the
      // hover does not change.
      CControlBase* target = m_pCaptureControl ? m_pCaptureControl : HitTest(pt);
      if (!m_pCaptureControl && target != m_pHoverControl) {
        CControlBase* old = m_pHoverControl;
        m_pHoverControl = target;
        if (old) {
          if (old->OnMouseMove(flags, pt) || old->OnMouseLeave()) old->UpdateControl(TRUE);
          if (m_pHoverControl == target && old->IsEventNotify(MSG_MOUSE_LEAVE))
            old->NotifyParent(MSG_MOUSE_LEAVE, 0, 0);
          if (m_pTooltipOwner == old) ClearTooltip();
        }
        // The leave notification above may have removed the target, which clears the hover
        // pointer; the tooltip is then skipped.
        if (target && m_pHoverControl == target && !target->GetTooltip().IsEmpty())
          SetTooltip(target, target->GetTooltip(), target->GetRect(), target->GetTooltipWidth());
      }
      if (target && (m_pHoverControl == target || m_pCaptureControl == target)) {
        if (target->OnMouseMove(flags, pt)) target->UpdateControl(TRUE);
        // The control may have gone during its own OnMouseMove, so it is checked again. During a
        // drag the parent is told of moves only while the point lies inside the control.
        if ((m_pHoverControl == target || m_pCaptureControl == target) && target->IsEventNotify(MSG_MOUSE_MOVE) &&
            target->GetRect().PtInRect(pt))
          target->NotifyParent(MSG_MOUSE_MOVE, 0, 0);
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      CControlBase* target = HitTest(pt);
      // A click on empty space or on a control that is no tab stop takes the focus away.
      SetFocusControl(target && target->GetTabStop() ? target : nullptr);
      if (!target) break;
      ::SetCapture(m_hWnd);
      m_pCaptureControl = target;
      m_pHoverControl = target;
      // A control that does not want double clicks gets the second press as an ordinary one, so no
      // fast click is lost.
      bool dbl = msg == WM_LBUTTONDBLCLK && target->IsDblClk();
      UINT notify = dbl ? MSG_MOUSE_LDBLCLK : MSG_MOUSE_LDOWN;
      if (target->IsEventNotify(notify)) target->NotifyParent(notify, 0, 0);
      if (m_pCaptureControl != target) break;  // the handler removed the control
      BOOL redraw = dbl ? target->OnLButtonDblClk(flags, pt) : target->OnLButtonDown(flags, pt);
      // OnLButtonDown can run code that removes the control, so it is checked once more before the
      // redraw.
      if (redraw && m_pCaptureControl == target) target->UpdateControl(TRUE);
      break;
    }
    case WM_LBUTTONUP: {
      CControlBase* target = m_pCaptureControl ? m_pCaptureControl : HitTest(pt);
      m_pCaptureControl = nullptr;
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      if (!target) break;
      m_pCaptureControl = target;  // keeps track of removal during the calls below
      // The parent hears of the release only if it happened over the control. OnLButtonUp below is
      // called in either case, so the control also learns of a release outside.
      if (target->IsEventNotify(MSG_MOUSE_LUP) && target->GetRect().PtInRect(pt))
        target->NotifyParent(MSG_MOUSE_LUP, 0, 0);
      if (m_pCaptureControl == target && target->OnLButtonUp(flags, pt) && m_pCaptureControl == target)
        target->UpdateControl(TRUE);
      m_pCaptureControl = nullptr;
      // Hover may have changed while the button was held.
      ::PostMessageW(m_hWnd, WM_MOUSEMOVE, 0, lParam);
      break;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
      CControlBase* target = HitTest(pt);
      if (!target) break;
      // Serves only to notice a removal during the calls; the mouse itself is not captured for the
      // right button.
      m_pCaptureControl = target;
      UINT notify = msg == WM_RBUTTONDOWN ? MSG_MOUSE_RDOWN : msg == WM_RBUTTONUP ? MSG_MOUSE_RUP : MSG_MOUSE_RDBLCLK;
      if (target->IsEventNotify(notify)) target->NotifyParent(notify, 0, 0);
      if (m_pCaptureControl == target) {
        // A right double click has no method of its own and goes to OnRButtonDown, though the
        // parent is told of it as a double click.
        BOOL redraw = msg == WM_RBUTTONUP ? target->OnRButtonUp(flags, pt) : target->OnRButtonDown(flags, pt);
        if (redraw && m_pCaptureControl == target) target->UpdateControl(TRUE);
      }
      m_pCaptureControl = nullptr;
      break;
    }
    default:
      break;
  }
}

LRESULT CDlgBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Registering a message returns 0 on failure; the second test keeps a WM_NULL from then passing
  // for the broadcast.
  if (msg == m_uInstanceMessage && m_uInstanceMessage) {
    // Only the first listed dialog hands the record on, so it is delivered once.
    if (DuiSystem::GetDuiDialog(0) == this) DuiSystem::ReceiveInstanceMessage(wParam);
    return 0;
  }
  switch (msg) {
    case WM_NCCALCSIZE:
      // Leaves the proposed rectangle untouched, which makes the whole window client area with no
      // system frame.
      if (wParam) return 0;
      break;
    case WM_NCACTIVATE:
      // Agrees to the change of activation without the default handling, which would draw a system
      // caption.
      return TRUE;
    case WM_NCPAINT:
      return 0;
    case WM_NCHITTEST:
      return OnNcHitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    case WM_ERASEBKGND:
      // Claims the background as erased: it is drawn in the back buffer with everything else, so
      // the window does not flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      CRect client;
      ::GetClientRect(m_hWnd, &client);
      EnsureBackBuffer(client.Width(), client.Height());
      CRect update(ps.rcPaint);
      // With nothing marked for update, the whole client area is drawn.
      if (update.IsRectEmpty()) update = client;
      DrawDialog(m_hBackDC, update);
      ::BitBlt(dc, update.left, update.top, update.Width(), update.Height(), m_hBackDC, update.left, update.top,
               SRCCOPY);
      ::EndPaint(m_hWnd, &ps);
      // One timer for a run of paints: it gives the memory back once a second has passed
      // without one, and then stops.
      m_dwBackUsed = ::GetTickCount();
      // This paint has drawn over what RenderToBackBuffer left, so the buffer may be freed again.
      m_bBackPinned = FALSE;
      if (!m_bReleaseTimer)
        m_bReleaseTimer = ::SetTimer(m_hWnd, kReleaseDrawingTimer, kDrawingMemoryIdleMs, nullptr) != 0;
      // Waited for after EndPaint, when the window's content is already drawn. Later paints pass
      // through at once.
      FinishTrayIcon();
      return 0;
    }
    case WM_SIZE:
      // A minimised window has no useful client area; skipping it keeps the controls where they
      // were.
      if (wParam != SIZE_MINIMIZED) {
        LayoutControls();
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      if (m_nMinWidth > 0) mmi->ptMinTrackSize.x = m_nMinWidth;
      if (m_nMinHeight > 0) mmi->ptMinTrackSize.y = m_nMinHeight;
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      RouteMouse(msg, wParam, lParam);
      return 0;
    case WM_MOUSELEAVE: {
      m_bTrackingLeave = FALSE;
      if (CControlBase* old = m_pHoverControl) {
        m_pHoverControl = nullptr;
        // The single | makes both calls run whatever the first returns. The point far outside the
        // window lets the control see that the mouse is no longer over it.
        if (old->OnMouseMove(0, CPoint(-10000, -10000)) | old->OnMouseLeave()) old->UpdateControl(TRUE);
        if (old->IsEventNotify(MSG_MOUSE_LEAVE) && !m_pHoverControl) old->NotifyParent(MSG_MOUSE_LEAVE, 0, 0);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The wheel message carries screen coordinates, unlike the other mouse messages handled
      // here.
      CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      ::ScreenToClient(m_hWnd, &pt);
      // Turning the wheel towards the user gives a negative delta, such as -120, and so direction
      // 1; away gives 0.
      UINT direction = GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? 1 : 0;
      // Starts at the control under the pointer and climbs through its parents until one of them
      // takes the scroll.
      for (CControlBase* c = HitTest(pt); c; c = c->GetParentControl())
        if (c->OnScroll(TRUE, direction, pt)) break;
      return 0;
    }
    case WM_KEYDOWN: {
      if (wParam == VK_TAB) {
        // GetKeyState is negative while the key is down, so Tab alone moves forward and Shift+Tab
        // back.
        MoveFocus(::GetKeyState(VK_SHIFT) >= 0);
        return 0;
      }
      CControlBase* focus = m_pFocusControl;
      if (focus) {
        if (focus->IsEventNotify(MSG_KEY_DOWN)) focus->NotifyParent(MSG_KEY_DOWN, wParam, 0);
        // The parent's handler may have moved the focus or removed the control, so the key goes on
        // only if the focus is unchanged. A control that takes Escape keeps it from closing a
        // modal dialog.
        if (m_pFocusControl == focus && focus->OnKeyDown((UINT)wParam, LOWORD(lParam), HIWORD(lParam))) return 0;
      }
      if (wParam == VK_ESCAPE && m_modal) {
        CloseDialog(IDCANCEL);
        return 0;
      }
      break;
    }
    case WM_TIMER:
      if (wParam == kReleaseDrawingTimer) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 0x20, or 32 ms.
        if (::GetTickCount() - m_dwBackUsed < kDrawingMemoryIdleMs) return 0;  // painted since: wait on
        ::KillTimer(m_hWnd, kReleaseDrawingTimer);
        m_bReleaseTimer = FALSE;
        // A pinned buffer is kept although the timer has stopped; the next paint unpins it and
        // starts the timer again.
        if (!m_bBackPinned) ReleaseDrawingMemory();
        return 0;
      }
      if (wParam == kAnimationTimer) {
        // Read once, so all animated images of this tick work with the same time.
        DWORD now = ::GetTickCount();
        auto tick = [](CControlBase* c, void* t) {
          if (auto* a = dynamic_cast<CDuiAnimateImage*>(c)) a->OnAnimationTick(*(DWORD*)t);
        };
        ForEachControl(m_vecBaseControl, tick, &now);
        ForEachControl(m_vecControl, tick, &now);
        return 0;
      }
      if (DuiSystem* s = DuiSystem::Instance()) {
        // Timers that are not the toolkit's own go on to the base class.
        if (s->IsToolkitTimer((UINT)wParam)) {
          s->OnTimerTick((UINT)wParam);
          return 0;
        }
      }
      break;
    case WM_DUI_CLOSE_DIALOG:
      CloseDialog((int)wParam);
      return 0;
    case WM_DUI_RUN_ACTION: {
      // The message owns this string: whoever posts it allocates it with new, and it is deleted
      // here once the action has run.
      auto* action = reinterpret_cast<CString*>(lParam);
      if (action) {
        DoAction(nullptr, *action);
        delete action;
      }
      return 0;
    }
    case WM_DUI_TRAY_ICON:
      switch (LOWORD(lParam)) {
        case WM_LBUTTONDOWN:
          DuiSystem::QueueActionTask(ID_TRAY_ICON, MSG_BUTTON_UP, 0, 0, L"tray.icon", L"", this);
          break;
        case WM_LBUTTONDBLCLK:
          // With this setting at "1" a double click is queued as an action for the skin instead of
          // bringing the window up.
          if (DuiSystem::GetConfig(L"trayDbClickMsg") == L"1") {
            DuiSystem::QueueActionTask(ID_TRAY_ICON, MSG_BUTTON_DOWN, 0, 0, L"tray.icon", L"", this);
          } else {
            ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
            ::SetForegroundWindow(m_hWnd);
            ::BringWindowToTop(m_hWnd);
          }
          break;
        case WM_RBUTTONUP: {
          CPoint pt;
          ::GetCursorPos(&pt);
          ::SetForegroundWindow(m_hWnd);
          // The window comes to the foreground first, because a menu opened from the tray may
          // otherwise stay open when the user clicks elsewhere.
          CDuiMenu::ShowMenuByName(L"menu_tray", pt, this);
          break;
        }
        default:
          break;
      }
      return 0;
    case WM_COMMAND:
      // Enter and Escape arrive in this form when the dialog manager translates them and the
      // window has no button with that id.
      if (HIWORD(wParam) == 0 && lParam == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        CloseDialog(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_CLOSE:
      CloseDialog(IDCANCEL);
      return 0;
    case WM_DESTROY:
      // The thread writes m_bTrayAdded, so it has to end before the flag is read; otherwise an
      // icon added late would stay in the tray.
      FinishTrayIcon();
      if (m_bTrayAdded) {
        NOTIFYICONDATAW nid = {};
        nid.cbSize = NOTIFYICONDATAW_V2_SIZE;
        nid.hWnd = m_hWnd;
        nid.uID = kTrayIconId;
        ::Shell_NotifyIconW(NIM_DELETE, &nid);
        m_bTrayAdded = FALSE;
      }
      ::KillTimer(m_hWnd, kAnimationTimer);
      ::KillTimer(m_hWnd, kReleaseDrawingTimer);
      m_bReleaseTimer = FALSE;
      if (DuiSystem* s = DuiSystem::Instance()) s->OnDialogDestroyed(this);
      if (m_hTooltip) {
        ::DestroyWindow(m_hTooltip);
        // Cleared so that the destructor does not destroy the same window again.
        m_hTooltip = nullptr;
      }
      // The controls live on until the destructor, but without a window none of them can hold
      // hover, capture, focus or tooltip.
      m_pHoverControl = m_pCaptureControl = m_pFocusControl = m_pTooltipOwner = nullptr;
      break;
    default:
      break;
  }
  return CDialog::WindowProc(msg, wParam, lParam);
}
