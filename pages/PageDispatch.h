// Dispatch tables of the handlers: each row names a control and a message code and the
// operation that takes the message; the first row that matches acts.
#pragma once

#include <cwchar>

#include "platform/toolkit/DuiHandler.h"

template <class Handler>
struct DispatchRow {
  const wchar_t* name;
  UINT msg;
  LRESULT (Handler::*operation)(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Runs the first row whose name equals the control's name exactly and whose code is msg;
// *matched tells whether one did (its result may be 0). No match: 0.
template <class Handler, size_t N>
LRESULT DispatchByTable(Handler* handler, const DispatchRow<Handler> (&table)[N], UINT uID, const CString& name,
                        UINT msg, WPARAM wParam, LPARAM lParam, bool* matched = nullptr) {
  for (const auto& row : table) {
    if (row.msg == msg && wcscmp(row.name, name.GetString()) == 0) {
      if (matched) *matched = true;
      return (handler->*row.operation)(uID, name, msg, wParam, lParam);
    }
  }
  if (matched) *matched = false;
  return 0;
}
