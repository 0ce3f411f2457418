// CDuiRadioButton: checking one button of a group unchecks the others under the same parent.
#include "platform/toolkit/DuiRadioButton.h"

#include "platform/toolkit/DlgBase.h"
#include "platform/toolkit/DuiSystem.h"

// Makes check buttons exclude each other within a group. A click or SetCheck(TRUE) checks this
// button first and then clears the siblings with the same group text, which are found in the
// parent control or, without one, among the dialog's body controls.
DUI_IMPLEMENT_CONTROL_CLASS(CDuiRadioButton, CDuiCheckButton)

CDuiRadioButton::CDuiRadioButton(HWND hWnd, CDuiObject* parent) : CDuiCheckButton(hWnd, parent) {}

HRESULT CDuiRadioButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  if (name == L"group")
    m_strGroup = value;
  else if (name == L"value")
    m_strValue = value;
  else
    return CDuiCheckButton::SetAttribute(name, value, loading);
  return S_OK;
}

void CDuiRadioButton::SetCheck(BOOL check) {
  CDuiCheckButton::SetCheck(check);
  if (!check) return;
  std::vector<CControlBase*>* siblings = nullptr;
  if (CControlBase* p = GetParentControl())
    siblings = &p->GetControls();
  else if (CDlgBase* dlg = GetParentDialog())
    siblings = &dlg->GetBodyControls();
  if (!siblings) return;
  // The search does not go into nested controls, so equal group names under different parents do
  // not affect each other.
  for (auto* c : *siblings)
    if (auto* r = dynamic_cast<CDuiRadioButton*>(c))
      if (r != this && r->m_strGroup == m_strGroup) r->CDuiCheckButton::SetCheck(FALSE);
}

BOOL CDuiRadioButton::OnLButtonUp(UINT, CPoint point) {
  if (!m_bMouseDown) return FALSE;
  m_bMouseDown = FALSE;
  BOOL inside = m_rc.PtInRect(point);
  m_enButtonState = inside ? enBSHover : enBSNormal;
  if (inside && !m_bIsDisable) {
    // A click checks and never unchecks, and the report goes out once the group has settled.
    SetCheck(TRUE);
    NotifyParent(MSG_BUTTON_UP, 1, 0);
  }
  return TRUE;
}
