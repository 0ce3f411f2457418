// Helpers the widget controls share: taking a child out of its parent and deleting it with
// everything under it, and loading the children of an XML element into a control.
#pragma once

#include "platform/toolkit/ControlBase.h"

namespace DuiWidget {

// Removes child from parent's child list, tells the dialog about it and every control under it
// (so that no hover, focus or capture pointer outlives them) and deletes it.
void DestroyChildControl(CControlBase* parent, CControlBase* child);

// Creates a control for every child element of node whose tag is a control class and adds it
// to parent; unknown tags are logged and skipped. Returns how many were made.
int LoadChildControls(CControlBase* parent, pugi::xml_node node);

// Hides the native windows (edit boxes) of control and everything under it.
void HideNativeWindows(CControlBase* control);

// A GDI+ font of the face (resolved by the toolkit), or the generic sans-serif family when the
// face is not installed. size in pixels. The caller owns it.
Gdiplus::Font* MakeFont(const CString& face, int size, int style);

// Text in rc: through GDI when the colour is (nearly) opaque, which is many times faster under
// load than GDI+ strings, else through GDI+. The clip of g's device context applies.
void DrawWidgetText(Gdiplus::Graphics& g, const wchar_t* text, const CRect& rc, const CString& face, int size,
                    int style, Gdiplus::ARGB color, UINT align, UINT valign, BOOL wrap = FALSE);

}  // namespace DuiWidget
