// The framework subset in one include: strings, geometry, windows, dialogs, edit windows and the
// application object.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/Edit.h"
#include "platform/framework/Point.h"
#include "platform/framework/Rect.h"
#include "platform/framework/Size.h"
#include "platform/framework/String.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"

// The dialog template of the empty host window of every skinned dialog.
#define IDD_VANDREL_HOST 102
