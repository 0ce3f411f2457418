// Gives back the pages of the calling thread's stack below the part in use. Under Wine every
// thread starts with the top megabyte of its stack written (zeroed before its entry function
// runs), so each thread keeps ~964 kB resident for its whole life although the threads of this
// program use a few tens of kB. Called first thing in a thread's entry function (and at the
// start of the program for the first thread). Header-only: every module compiles its own copy.
#pragma once

#include <windows.h>

namespace vandrel {

// Pages just below the caller's frame stay as they are: the calls that follow use them at once.
constexpr ULONG_PTR kStackPagesKept = 16 * 1024;

// The lowest page of the committed part of the calling thread's stack that holds address (a
// local of the caller): the start of the run of like pages around it, which reaches down to
// the stack's guard page. The system answers for the run from a page upwards, so the stack's
// regions are walked from its allocation's start. 0 when the address lies in no committed page.
inline ULONG_PTR StackCommittedLow(const void* address) {
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQuery(address, &region, sizeof(region)) || region.State != MEM_COMMIT) return 0;
  const ULONG_PTR target = reinterpret_cast<ULONG_PTR>(address);
  for (ULONG_PTR at = reinterpret_cast<ULONG_PTR>(region.AllocationBase); at <= target;) {
    MEMORY_BASIC_INFORMATION run{};
    if (!VirtualQuery(reinterpret_cast<const void*>(at), &run, sizeof(run)) || run.RegionSize == 0) return 0;
    if (target < at + run.RegionSize) return run.State == MEM_COMMIT ? at : 0;
    at += run.RegionSize;
  }
  return 0;
}

// Drops the contents of the calling thread's stack from its lowest committed page up to
// kStackPagesKept below the caller (MEM_RESET: the pages stay committed and read as zeros or
// their old contents when used again; below the stack pointer nothing is live). Returns how
// many bytes that range held, 0 when there was none.
inline SIZE_T ReleaseUnusedStack() {
  volatile char here = 0;
  const ULONG_PTR sp = reinterpret_cast<ULONG_PTR>(&here);
  const ULONG_PTR low = StackCommittedLow(const_cast<const char*>(&here));
  if (!low || sp < low + kStackPagesKept) return 0;
  const ULONG_PTR high = (sp - kStackPagesKept) & ~static_cast<ULONG_PTR>(0xFFF);
  if (high <= low) return 0;
  if (!VirtualAlloc(reinterpret_cast<void*>(low), high - low, MEM_RESET, PAGE_READWRITE)) return 0;
  return high - low;
}

}  // namespace vandrel
