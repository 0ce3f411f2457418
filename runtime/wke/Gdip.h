// GDI+ for the web view; the build is WIN32_LEAN_AND_MEAN, so its COM prerequisites come first.
#pragma once

// clang-format off
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// clang-format on
