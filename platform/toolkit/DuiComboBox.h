// CDuiComboBox ("combobox"): a box showing the chosen item of a list and a drop-down list to
// choose another. A choice that changes the item reports 1 (wParam the new index); the value
// of the item last chosen is GetComboValue.
#pragma once

#include <memory>
#include <vector>

#include "platform/toolkit/ControlBaseFont.h"

class DuiPopupList;

struct ComboItem {
  CString strText;
  CString strValue;
};

class CDuiComboBox : public CControlBaseFont {
  DUI_DECLARE_CONTROL_CLASS(CDuiComboBox, L"combobox")
 public:
  CDuiComboBox(HWND hWnd, CDuiObject* parent);
  ~CDuiComboBox() override;

  // Adds "value" (the item chosen at start, by value), "crbk", "crframe", "crhover",
  // "item-height", "list-rows" (rows the drop-down shows at most).
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Attributes, then one item per "item" element ("text" or "title", and "value").
  BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE) override;
  BOOL IsOwnElement(const CString& tag) const override { return tag == L"item"; }
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnMouseLeave() override;
  BOOL OnScroll(BOOL bVertical, UINT nFlags, CPoint point) override;
  BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

  int AddItem(const CString& text, const CString& value);
  void DeleteAllItems();
  int GetItemCount() const { return (int)m_vecItem.size(); }
  const ComboItem* GetItem(int index) const;
  int GetCurSel() const { return m_nCurSel; }
  // Chooses an item as the user would: a change reports 1. FALSE for an index out of range.
  BOOL SelectItem(int index);
  // Chooses the first item with that value without a report; FALSE when none has it.
  BOOL SetComboValue(const CString& value);
  CString GetComboValue() const { return m_strValue; }

  // The drop-down list (tests drive it through its window).
  BOOL OpenDropDown();
  void CloseDropDown();
  BOOL IsDropDownOpen() const;
  HWND GetDropDownHwnd() const;

 protected:
  std::vector<ComboItem> m_vecItem;
  int m_nCurSel = -1;
  CString m_strValue;
  CString m_strInitialValue;
  std::unique_ptr<DuiPopupList> m_pPopup;
  BOOL m_bHover = FALSE;
  BOOL m_bPressed = FALSE;
  int m_nItemHeight = 24;
  int m_nListRows = 10;
  Gdiplus::ARGB m_clrBack = 0xFFFFFFFF;
  Gdiplus::ARGB m_clrFrame = 0xFFB0B0B0;
  Gdiplus::ARGB m_clrHover = 0xFFE3F2FD;
};
