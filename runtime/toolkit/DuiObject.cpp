// CDuiObject and CDuiHandler: what dialogs, controls and handlers share.
#include "platform/toolkit/DuiObject.h"

#include "platform/toolkit/DuiSystem.h"

CDuiObject::CDuiObject() = default;
CDuiObject::~CDuiObject() = default;

BOOL CDuiObject::IsClassTag(const wchar_t* tag) const { return tag && wcscmp(tag, GetClassTag()) == 0; }

// Handles only the two attributes shared by all objects; E_FAIL tells the caller that the name is
// unknown. LoadXml ignores that result, so an unknown attribute does not stop the rest from
// loading.
HRESULT CDuiObject::SetAttribute(const CString& name, const CString& value, BOOL) {
  if (name == L"id") {
    m_uID = (UINT)DuiStringToInt(value);
    return S_OK;
  }
  if (name == L"name") {
    m_strName = value;
    return S_OK;
  }
  return E_FAIL;
}

BOOL CDuiObject::LoadXml(pugi::xml_node node, BOOL loading) {
  if (!node) return FALSE;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    SetAttribute(DuiUtf8ToWide(a.name()), DuiUtf8ToWide(a.value()), loading);
  return TRUE;
}

BOOL CDuiObject::IsThisObject(UINT id, const CString& name) const {
  // An id of 0 and an empty name count as "not set" and match nothing; otherwise a search for
  // either would hit the first unnamed object.
  return (id != 0 && id == m_uID) || (!name.IsEmpty() && name == m_strName);
}

UINT CDuiObject::AllocateControlId() {
  static volatile LONG next = 20000;
  // The increment is atomic, so threads never share an id. The first one handed out is 20001.
  return (UINT)InterlockedIncrement(&next);
}

// ---------------------------------------------------------------- CDuiHandler

CDuiHandler::~CDuiHandler() = default;

LRESULT CDuiHandler::OnDuiMessage(UINT, CString, UINT, WPARAM, LPARAM) { return 0; }

CControlBase* CDuiHandler::FindControl(const CString& name) {
  // A detached handler finds nothing, because the dialog it was bound in is being deleted or is
  // gone.
  if (m_bDetached || !m_pDuiObject) return nullptr;
  if (auto* dlg = dynamic_cast<CDlgBase*>(m_pDuiObject)) return dlg->FindControl(name);
  if (auto* c = dynamic_cast<CControlBase*>(m_pDuiObject)) return c->FindControl(name);
  return nullptr;
}

CControlBase* CDuiHandler::FindControl(UINT id) {
  if (m_bDetached || !m_pDuiObject) return nullptr;
  if (auto* dlg = dynamic_cast<CDlgBase*>(m_pDuiObject)) return dlg->FindControl(id);
  if (auto* c = dynamic_cast<CControlBase*>(m_pDuiObject)) return c->FindControl(id);
  return nullptr;
}

CDlgBase* CDuiHandler::GetDuiDialog() const {
  if (!m_pDuiObject) return nullptr;
  if (auto* dlg = dynamic_cast<CDlgBase*>(m_pDuiObject)) return dlg;
  // A handler bound to a control reaches the dialog through that control.
  if (auto* c = dynamic_cast<CControlBase*>(m_pDuiObject)) return c->GetParentDialog();
  return nullptr;
}
