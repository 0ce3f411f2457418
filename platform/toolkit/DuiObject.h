// CDuiObject: what dialogs and controls share: id, name, class tag, the bound handler and
// attribute setting from the skin's XML.
#pragma once

#include <new>
#include <pugixml.hpp>

#include "platform/framework/Afx.h"
#include "platform/toolkit/DuiDefs.h"

class CDuiHandler;

class CDuiObject {
 public:
  CDuiObject();
  virtual ~CDuiObject();
  CDuiObject(const CDuiObject&) = delete;
  CDuiObject& operator=(const CDuiObject&) = delete;

  // TRUE when the class or one of its bases answers to tag ("div" for every panel).
  virtual BOOL IsClassTag(const wchar_t* tag) const;
  virtual const wchar_t* GetClassTag() const { return L"object"; }
  virtual const wchar_t* GetBaseClassTag() const { return L""; }
  // Applies one attribute; loading is TRUE while the skin is read. S_OK (or 1) when taken,
  // E_FAIL for an unknown name or a bad value.
  virtual HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading);
  // Applies every attribute of the element and creates its children.
  virtual BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE);
  virtual BOOL OnInit() { return TRUE; }

  UINT GetID() const { return m_uID; }
  void SetID(UINT id) { m_uID = id; }
  CString GetName() const { return m_strName; }
  void SetName(const CString& name) { m_strName = name; }
  BOOL IsThisObject(UINT id, const CString& name) const;

  // The handler bound to this object (null when none); set by DuiSystem::RegisterHandler.
  void SetDuiHandler(CDuiHandler* handler) { m_pDuiHandler = handler; }
  CDuiHandler* GetDuiHandler() const { return m_pDuiHandler; }
  // The object this one lies in: a control's parent control or dialog; null for a dialog.
  CDuiObject* GetParent() const { return m_pParentDuiObject; }
  void SetParent(CDuiObject* parent) { m_pParentDuiObject = parent; }

  // A new id for a control the skin gives none (from 20000 up).
  static UINT AllocateControlId();

 protected:
  UINT m_uID = 0;
  CString m_strName;
  CDuiHandler* m_pDuiHandler = nullptr;
  CDuiObject* m_pParentDuiObject = nullptr;
};
