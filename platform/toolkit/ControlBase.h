// CControlBase: a windowless control of a skinned dialog. Its rectangle is in the client
// coordinates of the dialog's window; children lie inside it. The dialog routes the mouse and
// keyboard to the control under the pointer or with the focus and draws every control into one
// back buffer.
#pragma once

#include <vector>

#include "platform/toolkit/ControlClassInfo.h"
#include "platform/toolkit/DuiObject.h"
#include "platform/toolkit/DuiUtil.h"
#include "platform/toolkit/GdiPlus.h"

class CDlgBase;
class CDuiPanel;

class CControlBase : public CDuiObject {
 public:
  CControlBase(HWND hWnd, CDuiObject* parent);
  ~CControlBase() override;

  BOOL IsClassTag(const wchar_t* tag) const override;
  const wchar_t* GetClassTag() const override { return L"control"; }
  // Common attributes: "id", "name", "show", "pos", "action", "tip", "tip-width", "duimsg",
  // "taskmsg", "disable", "response", "tabstop", "dblclk", "width", "height".
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Applies the attributes, then creates a child for every element whose tag makes a control.
  BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE) override;
  // A child element the control reads itself (a grid's columns, a tab strip's tabs): no control
  // is made of it, and it is not logged as unknown.
  virtual BOOL IsOwnElement(const CString& /*tag*/) const { return FALSE; }

  // ---- drawing
  // Draws the control into the dialog's back buffer (hDC); rcUpdate is the area being redrawn.
  virtual void Draw(HDC /*hDC*/, CRect /*rcUpdate*/) {}
  // Draws the control and then its visible children, each clipped to its own area.
  virtual void DrawControl(HDC hDC, CRect rcUpdate);
  // Asks the dialog for a redraw of the control's area when it is visible (or bVisible forces
  // it); bUpdate also marks the cached drawing invalid so that it is rebuilt.
  void UpdateControl(BOOL bUpdate = FALSE, BOOL bVisible = FALSE);
  // Marks the cached drawing valid or not, for the control and its children (nPassOn is
  // handed on unchanged).
  void SetDrawnValid(BOOL bValid, UINT nPassOn = 0);
  BOOL IsDrawnValid() const { return m_bUpdate; }
  // The control's own memory bitmap, size × height, 32 bits with alpha, kept until the size
  // changes. With bCopyBackground the part of hDC beneath the control (at m_rc) is copied in;
  // otherwise it is cleared to transparent. Returns TRUE when the bitmap had to be made anew.
  BOOL PrepareMemoryBitmap(HDC hDC, int width, int height, BOOL bCopyBackground = TRUE);
  HDC GetMemoryDC() const { return m_hMemDC; }
  // Frees the memory bitmap, for the control and its children, and marks the cached drawing
  // invalid: the next drawing makes it again. The dialog calls it once it has sat idle.
  virtual void ReleaseDrawingMemory();

  // ---- place
  // Computes the rectangle from "pos" inside rcParent and applies it (SetControlRect).
  void SetPositionWithParent(CRect rcParent);
  // The rectangle that a "pos" text gives inside rcParent; sizeNatural fills 2-value forms.
  static CRect PlaceByPos(const CString& pos, const CRect& rcParent, CSize sizeNatural = CSize());
  // Stores the rectangle and places the children by their own "pos".
  virtual void SetControlRect(CRect rc);
  CRect GetRect() const { return m_rc; }
  void SetPos(const CString& pos, BOOL relayout = TRUE);
  CString GetPosStr() const { return m_strPos; }
  // The size a two-value "pos" gives the control (its image frame, for example).
  virtual CSize GetNaturalSize() const { return CSize(); }
  // The "width" and "height" attributes (0 when not given).
  int GetFixedWidth() const { return m_nWidth; }
  int GetFixedHeight() const { return m_nHeight; }

  // ---- show and hide
  // SetVisible: the "show" state; a control is drawn only when it and every ancestor are
  // visible and not hidden. SetHidden(TRUE) hides it (and redraws its area).
  virtual void SetVisible(BOOL visible);
  BOOL GetVisible() const { return m_bIsVisible; }
  void SetHidden(BOOL hide);
  BOOL IsHidden() const { return m_bIsHide; }
  BOOL IsControlVisible() const;
  virtual void SetDisable(BOOL disable);
  BOOL GetDisable() const { return m_bIsDisable; }
  // Shows or hides a native window the control hosts (edit boxes); the base has none.
  virtual void ShowNativeWindow(BOOL /*show*/) {}

  // ---- mouse and keyboard (dialog coordinates; TRUE: handled, redraw)
  virtual BOOL OnMouseMove(UINT nFlags, CPoint point);
  virtual BOOL OnLButtonDown(UINT nFlags, CPoint point);
  virtual BOOL OnLButtonUp(UINT nFlags, CPoint point);
  virtual BOOL OnLButtonDblClk(UINT nFlags, CPoint point);
  virtual BOOL OnRButtonDown(UINT nFlags, CPoint point);
  virtual BOOL OnRButtonUp(UINT nFlags, CPoint point);
  virtual BOOL OnMouseLeave();
  // Wheel scrolling: direction 1 down, 0 up.
  virtual BOOL OnScroll(BOOL bVertical, UINT nFlags, CPoint point);
  virtual BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  // TRUE when a move to point would change what the control shows (the dialog then redraws).
  virtual BOOL CheckHoverChange(CPoint /*point*/) { return FALSE; }
  // Keyboard focus; returns TRUE when the drawing changed.
  virtual BOOL SetControlFocus(BOOL focus);
  BOOL IsFocusControl() const { return m_bIsFocus; }
  BOOL GetTabStop() const { return m_bTabStop; }
  void SetTabStop(BOOL tabStop) { m_bTabStop = tabStop; }
  // Whether the control takes the mouse (containers that do not let it pass to what is under).
  BOOL GetRresponse() const { return m_bRresponse; }
  void SetRresponse(BOOL response) { m_bRresponse = response; }
  BOOL IsDblClk() const { return m_bDblClk; }
  // The deepest visible, enabled, responding control under point (this one or a child).
  virtual CControlBase* HitTestControl(CPoint point);
  // Gives the keyboard focus to the dialog's window.
  void FocusHostWindow();

  // ---- events
  // Turns on an extra report by its "duimsg" name: "mouseldown", "mousemove", "mouselup",
  // "mouseldblclk", "mouserdown", "mouserup", "mouserdblclk", "keydown". FALSE for others.
  BOOL EnableEventNotify(const CString& eventName);
  BOOL IsEventNotify(UINT msg) const;
  // Sends an event of this control: its own OnControlMessage first, then up to its parent,
  // and from there to the handler contract.
  LRESULT NotifyParent(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Routing of events of this control (uID = own id) and of its children (uID = the child's).
  virtual LRESULT OnControlMessage(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam);
  CString GetAction() const { return m_strAction; }
  void SetAction(const CString& action) { m_strAction = action; }
  BOOL IsTaskMsg() const { return m_bTaskMsg; }

  // ---- tooltips (on the dialog's tooltip window)
  void ShowTooltip(const CString& text, CRect rc, int maxWidth = 0);
  void HideTooltip();
  CString GetTooltip() const { return m_strTooltip; }
  int GetTooltipWidth() const { return m_nTipWidth; }
  void SetTooltip(const CString& tip) { m_strTooltip = tip; }

  // ---- tree
  CControlBase* CreateChildByTag(const wchar_t* tag);
  void AddControl(CControlBase* child);
  BOOL RemoveChild(CControlBase* child);
  BOOL RemoveChildByIdOrName(UINT id, const CString& name);
  void RemoveAllChildren();
  // This control or one of its descendants (depth first) by name or id; null when none.
  CControlBase* FindControl(const CString& name);
  CControlBase* FindControl(UINT id);
  BOOL MatchesIdOrName(UINT id, const CString& name) const;
  std::vector<CControlBase*>& GetControls() { return m_vecControl; }
  CControlBase* GetParentControl() const;
  CDlgBase* GetParentDialog() const;
  // The window the control draws in: its dialog's window (or the hWnd given at construction).
  HWND GetHostHwnd() const;
  // The nearest panel above that scrolls, and its vertical offset (0 when none).
  int GetParentScrollOffset() const;

  CRect m_rc;

 protected:
  HWND m_hWnd = nullptr;
  CString m_strPos;
  BOOL m_bIsVisible = TRUE;
  BOOL m_bIsHide = FALSE;
  BOOL m_bIsDisable = FALSE;
  BOOL m_bRresponse = TRUE;
  BOOL m_bTabStop = FALSE;
  BOOL m_bIsFocus = FALSE;
  BOOL m_bDblClk = TRUE;
  BOOL m_bMouseDown = FALSE;
  BOOL m_bMouseInside = FALSE;
  BOOL m_bTaskMsg = FALSE;
  BOOL m_bUpdate = FALSE;   // cached drawing valid
  UINT m_uEventNotify = 0;  // bits: 1 << (msg - MSG_MOUSE_MOVE)
  CString m_strAction;
  CString m_strTooltip;
  int m_nTipWidth = 0;
  int m_nWidth = 0;  // "width"/"height": the size of a two-value "pos"
  int m_nHeight = 0;
  std::vector<CControlBase*> m_vecControl;

  HDC m_hMemDC = nullptr;
  HBITMAP m_hMemBitmap = nullptr;
  HGDIOBJ m_hMemOldBitmap = nullptr;
  CSize m_sizeMem;
};
