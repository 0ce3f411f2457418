// Log lines of the companion library, in the program's log file (OrvLog.dll) under the module
// name "Vandrel_Fun". Wide texts go in with "%S".
#pragma once

#include "platform/OrvLog.h"

#define COMPANION_TRACE(fmt, ...) Trace("Vandrel_Fun", "[%s(%d)] " fmt, __FILE__, __LINE__, ##__VA_ARGS__)
#define COMPANION_WARN(fmt, ...) Warn("Vandrel_Fun", "[%s(%d)] " fmt, __FILE__, __LINE__, ##__VA_ARGS__)
