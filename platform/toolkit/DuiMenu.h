// CDuiMenu: a popup menu window built from a menu XML file: a root element ("menu") with
// "width", "crbk", "frame" and "item-height", holding "menuitem" rows (names, titles, images,
// separators) or other controls. A click on a named item closes the menu and then reports 2
// to the handler of the control (or dialog) that opened it; with no such handler, to every
// handler; a row with an "action" has the owner dialog perform it instead. A click outside the
// menu or Escape closes it without a report.
#pragma once

#include "platform/toolkit/DlgBase.h"

class CDuiHandler;

class CDuiMenu : public CDlgBase {
 public:
  CDuiMenu(UINT templateId, CWnd* parent = nullptr);
  ~CDuiMenu() override;

  // Opens the menu of that name at a screen point, owned by owner, and returns once it closed;
  // FALSE when the skin has no such menu. opener: the control whose handler receives the
  // item's report (null: the owner dialog's handler).
  static BOOL ShowMenuByName(const CString& menuName, CPoint ptScreen, CDlgBase* owner, CControlBase* opener = nullptr);

  // Builds the menu from XML text; FALSE when it holds no row.
  BOOL LoadMenuXml(const CString& xmlText);
  // Runs the menu at the point; returns the id of the item clicked, or 0.
  UINT TrackMenu(CPoint ptScreen, HWND owner);
  CString GetChosenName() const { return m_strChosenName; }
  CString GetChosenAction() const { return m_strChosenAction; }
  UINT GetChosenId() const { return m_uChosenId; }
  CSize GetMenuSize() const { return CSize(m_nMenuWidth, m_nMenuHeight); }
  // The menu shown now (tests close it through its window), or null.
  static CDuiMenu* GetOpenMenu();

  // Called by the rows' container when a row is clicked.
  void OnItemClicked(CControlBase* item);

  // "menu": the rows end the window they lie in when it answers so.
  BOOL IsClassTag(const wchar_t* tag) const override;
  const wchar_t* GetClassTag() const override { return L"menu"; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  CPoint m_ptShow;
  int m_nMenuWidth = 160;
  int m_nMenuHeight = 0;
  UINT m_uChosenId = 0;
  CString m_strChosenName;
  CString m_strChosenAction;
  BOOL m_bClosing = FALSE;
  HWND m_hOwner = nullptr;  // the window the menu was opened from
};
