// The one toolkit log line that every handler of the program writes for each message it is
// given (except mouse-over, which comes too often to be worth a line).
#pragma once

#include "platform/toolkit/DuiSystem.h"

inline void TraceHandlerMessage(const wchar_t* handlerClass, UINT uID, const CString& name, UINT msg, WPARAM wParam,
                                LPARAM lParam) {
  if (msg == MSG_MOUSE_MOVE) return;
  DuiLogEvent(LOG_LEVEL_DEBUG, L"%s::OnDuiMessage:uID=%d, name=%s, msg=%d, wParam=%d, lParam=%d", handlerClass,
              static_cast<int>(uID), name.GetString(), static_cast<int>(msg), static_cast<int>(wParam),
              static_cast<int>(lParam));
}
