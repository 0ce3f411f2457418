// CDuiHandler: the program's side of the toolkit. A handler is bound to a dialog's root or to a
// control; control events of that subtree, timer ticks and queued events reach it. The toolkit
// owns every registered handler and deletes them when it is deleted.
#pragma once

#include "platform/toolkit/DuiObject.h"

class CControlBase;
class CDlgBase;

class CDuiHandler {
 public:
  CDuiHandler() = default;
  virtual ~CDuiHandler();
  virtual BOOL OnInit() { return TRUE; }
  // uID and name are the sending control's; the base answers 0.
  virtual LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
  // Every tick of every toolkit timer started with the notify flag.
  virtual void OnTimer(UINT /*timerId*/, CString /*timerName*/) {}

  // The control of that name under the bound object (the bound control itself when its name
  // matches); for a handler bound to a dialog's root, the dialog's whole search. Null when
  // none, when unbound, and after the bound object's dialog was removed.
  CControlBase* FindControl(const CString& name);
  CControlBase* FindControl(UINT id);
  CDuiObject* GetDuiObject() const { return m_pDuiObject; }
  // The dialog the bound object lies in, or null.
  CDlgBase* GetDuiDialog() const;
  // FALSE once the dialog of the bound object was removed: the toolkit then sends this
  // handler nothing more.
  bool IsBindingAlive() const { return !m_bDetached; }

  // Used by DuiSystem::RegisterHandler and RemoveDuiDialog.
  void SetDuiObject(CDuiObject* object) { m_pDuiObject = object; }
  void DetachFromDialog() {
    m_pDuiObject = nullptr;
    m_bDetached = true;
  }

 protected:
  CDuiObject* m_pDuiObject = nullptr;
  bool m_bDetached = false;
};
