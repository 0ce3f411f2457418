// GDI+ for the toolkit and its controls. GDI+'s headers use min and max, which the project
// turns off as macros (NOMINMAX); this brings them in as names GDI+ can find.
#pragma once

// clang-format off
#include <windows.h>
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}
#include <objidl.h>
#include <gdiplus.h>
// clang-format on
