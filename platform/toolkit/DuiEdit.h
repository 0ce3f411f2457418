// CDuiEdit ("edit"): a text box drawn by the toolkit that puts a native edit window over its
// text area while the user edits. The title holds the text; the native window's text is copied
// into it when the window hides or goes, and whenever the text is read (GetEditText).
#pragma once

#include "platform/framework/Edit.h"
#include "platform/toolkit/ControlBaseFont.h"

class CDuiEdit : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiEdit, L"edit")
 public:
  CDuiEdit(HWND hWnd, CDuiObject* parent);
  ~CDuiEdit() override;

  // Adds "password", "multiline", "number", "readonly" (each "1"/"true"), "maxchar",
  // "crback", "crframe", "crfocus", "prompt" (drawn grey while the box is empty).
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  void SetControlRect(CRect rc) override;
  void ShowNativeWindow(BOOL show) override;
  void SetDisable(BOOL disable) override;
  BOOL SetControlFocus(BOOL focus) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  // Stores the text; an open native window shows it too, with the caret at the end.
  void StoreTitle(const CString& title) override;

  // The text: the native window's text is copied into the title first.
  CString GetEditText();
  HWND GetEditHwnd() const { return m_pEdit ? m_pEdit->m_hWnd : nullptr; }
  BOOL IsPassword() const { return m_bPassword; }
  BOOL IsReadOnly() const { return m_bReadOnly; }
  int GetMaxChar() const { return m_nMaxChar; }

 protected:
  // Seams for derived boxes: the native window object, its rectangle and its style.
  virtual CEdit* CreateNativeEdit() { return new CEdit; }
  virtual CRect GetEditWindowRect() const;
  virtual DWORD GetEditWindowStyle() const;
  // The area in which the text is drawn and the native window sits.
  virtual CRect GetTextRect() const;
  void CopyWindowText();
  void DestroyNativeEdit();
  HFONT GetEditFont();

  CEdit* m_pEdit = nullptr;
  HFONT m_hEditFont = nullptr;
  BOOL m_bPassword = FALSE;
  BOOL m_bMultiLine = FALSE;
  BOOL m_bNumber = FALSE;
  BOOL m_bReadOnly = FALSE;
  int m_nMaxChar = -1;  // -1: no limit
  CString m_strPrompt;
  Gdiplus::ARGB m_clrBack = 0xFFFFFFFF;
  Gdiplus::ARGB m_clrFrame = 0xFFB0B0B0;
  Gdiplus::ARGB m_clrFocus = 0xFF1E88E5;
  Gdiplus::ARGB m_clrPrompt = 0xFF999999;
};
