// ControlClassInfo: one control class in the toolkit's control-class list. The list is asked in
// order; the first create function that answers a tag with a control wins.
#pragma once

#include <windows.h>

#include <cwchar>
#include <new>

class CControlBase;
class CDuiObject;

struct ControlClassInfo {
  // The class's tag (kept in the record; the lookup does not call it).
  const wchar_t* (*m_pfClassTag)() = nullptr;
  // A new control constructed with (hWnd, parent) when tag equals the class's tag exactly;
  // null for every other tag.
  CControlBase* (*m_pfCreateByTag)(const wchar_t* tag, HWND hWnd, CDuiObject* parent) = nullptr;
  // Called once when the list is torn down; may be null.
  void (*m_pfShutdown)() = nullptr;
};

// Writes the ClassTag/CreateByTag pair of a control class with the constructor (HWND, CDuiObject*).
#define DUI_DECLARE_CONTROL_CLASS(cls, tag)                                             \
 public:                                                                                \
  static const wchar_t* ClassTag() { return tag; }                                      \
  static CControlBase* CreateByTag(const wchar_t* t, HWND hWnd, CDuiObject* parent) {   \
    return (t && wcscmp(t, tag) == 0) ? new (std::nothrow) cls(hWnd, parent) : nullptr; \
  }                                                                                     \
  BOOL IsClassTag(const wchar_t* t) const override;                                     \
  const wchar_t* GetClassTag() const override { return tag; }

// In the class's source: IsClassTag answers its own tag, then asks the base class.
#define DUI_IMPLEMENT_CONTROL_CLASS(cls, base) \
  BOOL cls::IsClassTag(const wchar_t* t) const { return (t && wcscmp(t, ClassTag()) == 0) || base::IsClassTag(t); }
