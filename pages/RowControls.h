// The controls that the software pages embed in a row's cells: buttons of three frames and texts.
#pragma once

#include "platform/toolkit/DuiSystem.h"

// A control of the tag (no window, no parent) with, in this order: hidden when asked, three image
// frames and the image when it has an image, its name, its position text, and "mouseldown"
// reporting when asked. Null when the toolkit cannot make the tag.
CControlBase* CreateRowControl(const wchar_t* tag, const wchar_t* name, const wchar_t* pos, const wchar_t* image,
                               BOOL hidden, BOOL mouseDown);
// The score's band image of a score times ten: "1-10.png" up to "91-100.png" by tens, under
// skins\Vandrel\point; a band out of 0..9 (a score under -9 or over 99) takes the last.
CString ScoreBandImage(int score);
