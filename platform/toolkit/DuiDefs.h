// Message codes, fixed control ids and window messages of the skinned-window toolkit, as the
// handlers see them in OnDuiMessage.
#pragma once

#include <windows.h>

#include <cstddef>

// Control event codes (the msg argument of CDuiHandler::OnDuiMessage).
#define MSG_BUTTON_DOWN 1     // press; tab strip: selection changed (wParam new index)
#define MSG_BUTTON_UP 2       // click: release inside the control
#define MSG_BUTTON_DBLCLK 3   // double click
#define MSG_BUTTON_CHECK 4    // check box of a row (wParam row, lParam new state)
#define MSG_SCROLL_CHANGE 5   // scroll position changed (wParam new position)
#define MSG_CONTROL_SELECT 6  // a choice changed (combo box, radio group, slider)
#define MSG_MOUSE_MOVE 7      // "duimsg" mousemove
#define MSG_MOUSE_LEAVE 8     // "duimsg" mousemove: the mouse left
#define MSG_MOUSE_LDOWN 9     // "duimsg" mouseldown
#define MSG_MOUSE_LUP 10      // "duimsg" mouselup
#define MSG_MOUSE_LDBLCLK 11  // "duimsg" mouseldblclk
#define MSG_MOUSE_RDOWN 12    // "duimsg" mouserdown
#define MSG_MOUSE_RUP 13      // "duimsg" mouserup
#define MSG_MOUSE_RDBLCLK 14  // "duimsg" mouserdblclk
#define MSG_KEY_DOWN 15       // "duimsg" keydown (wParam virtual key)

// Fixed ids.
#define ID_INSTANCE_MESSAGE 100  // hand-over from a second instance (empty control name)
#define ID_TRAY_ICON 800         // "tray.icon"
#define ID_SKIN_WND 905          // "skin.wnd": skin-background requests to handler 0
#define ID_BUTTON_OK 910         // "button.ok": ends its dialog with IDOK
#define ID_BUTTON_CANCEL 911     // "button.cancel": IDCANCEL
#define ID_BUTTON_YES 912        // "button.yes": IDYES
#define ID_BUTTON_NO 913         // "button.no": IDNO

// Posted to a dialog's window to end it: wParam 1 IDOK, 2 IDCANCEL, any other value as result.
#define WM_DUI_CLOSE_DIALOG (WM_USER + 5)
// Internal: the tray icon's callback message and the task thread's requests to the UI thread.
#define WM_DUI_TRAY_ICON (WM_USER + 6)
#define WM_DUI_RUN_ACTION (WM_USER + 7)

// The registered window message of the hand-over between instances.
#define DUI_APPLICATION_MESSAGE L"##DUIVISION_APPLICATION##"
// The shared file mapping of the hand-over.
#define DUI_INTERPROCESS_MAPPING L"DF034858-1608-4147-0604-4A0CD86F6C9F"
#define DUI_INTERPROCESS_MAPPING_SIZE 41768
// After the record in the mapping: a LONG that the sender clears and the running instance that
// takes the record sets, so that the sender keeps the record until it is taken and the record
// is taken once however often its message arrives.
#define DUI_INTERPROCESS_TAKEN_OFFSET 20884
// Held by a sender for its whole hand-over: one record in the mapping at a time.
#define DUI_INTERPROCESS_SENDER_LOCK L"DF034858-1608-4147-0604-4A0CD86F6C9F.sender"
// How long a sender waits for a running instance to take its record, in milliseconds.
#define DUI_INTERPROCESS_WAIT 15000

// Log levels of DuiLogEvent; "loglevel" names the lowest one written.
#define LOG_LEVEL_DEBUG 1
#define LOG_LEVEL_INFO 2
#define LOG_LEVEL_WARNING 3
#define LOG_LEVEL_ERROR 4

// Horizontal ("align") and vertical ("valign") text and image alignment.
enum {
  Align_Left = 0x2000,
  Align_Center = 0x4000,
  Align_Right = 0x8000,
};
enum {
  VAlign_Top = 0x0800,
  VAlign_Middle = 0x1000,
  VAlign_Bottom = 0x0400,
};

// The hand-over record at the start of the shared mapping.
struct DUI_INTERPROCESS_MSG {
  wchar_t wAppName[128];     // the sender's "appMutex" value
  int uControlID;            // always 100
  wchar_t wControlName[64];  // zero: the receiver reads an empty name
  int uMsg;                  // message code
  int uAppID;                // application id
  int uExtra;                // extra value
  wchar_t wInfo[10240];      // the hand-over text
  int uReserved;             // zero
};
static_assert(offsetof(DUI_INTERPROCESS_MSG, wAppName) == 0, "hand-over layout");
static_assert(offsetof(DUI_INTERPROCESS_MSG, uControlID) == 256, "hand-over layout");
static_assert(offsetof(DUI_INTERPROCESS_MSG, wControlName) == 260, "hand-over layout");
static_assert(offsetof(DUI_INTERPROCESS_MSG, uMsg) == 388, "hand-over layout");
static_assert(offsetof(DUI_INTERPROCESS_MSG, uAppID) == 392, "hand-over layout");
static_assert(offsetof(DUI_INTERPROCESS_MSG, uExtra) == 396, "hand-over layout");
static_assert(offsetof(DUI_INTERPROCESS_MSG, wInfo) == 400, "hand-over layout");
static_assert(offsetof(DUI_INTERPROCESS_MSG, uReserved) == 20880, "hand-over layout");
static_assert(sizeof(DUI_INTERPROCESS_MSG) == 20884, "hand-over layout");
static_assert(sizeof(DUI_INTERPROCESS_MSG) <= DUI_INTERPROCESS_MAPPING_SIZE, "hand-over fits the mapping");
static_assert(DUI_INTERPROCESS_TAKEN_OFFSET >= sizeof(DUI_INTERPROCESS_MSG) && DUI_INTERPROCESS_TAKEN_OFFSET % 4 == 0 &&
                  DUI_INTERPROCESS_TAKEN_OFFSET + 4 <= DUI_INTERPROCESS_MAPPING_SIZE,
              "the taken mark lies after the record, aligned, inside the mapping");
