// A test's hold on the next allocation of one size: it is placed right after a page that
// cannot be read, so that a reader which wraps round below its buffer faults at once.
#pragma once

#include <cstddef>

namespace guarded {

// The next operator new of exactly bytes (and only that one) gets a guarded block.
void GuardNextAllocation(size_t bytes);

}  // namespace guarded
