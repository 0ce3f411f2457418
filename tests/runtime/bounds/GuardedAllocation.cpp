// The replaced global operator new and delete of this test program: plain malloc and free,
// except for the one guarded block a test asks for.
#include "tests/runtime/bounds/GuardedAllocation.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Sends the program's plain new and delete through Allocate and Free. GuardNextAllocation arms one
// size, the first matching Allocate uses it up, and Free knows that block by its remembered
// address. Only one block is remembered, so free it before arming another.
std::atomic<size_t> g_guardSize{0};
std::atomic<void*> g_guardedBlock{nullptr};  // the data's address
std::atomic<void*> g_guardedRegion{nullptr};

void* Allocate(size_t bytes) {
  size_t wanted = g_guardSize.load();
  // The exchange lets just one of several competing threads take the armed size; 0 means not
  // armed.
  if (wanted && wanted == bytes && g_guardSize.compare_exchange_strong(wanted, 0)) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize;
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes need 2, plus the guard page.
    size_t dataPages = (bytes + page - 1) / page;
    auto* region = static_cast<char*>(VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_COMMIT, PAGE_READWRITE));
    if (region) {
      DWORD old = 0;
      VirtualProtect(region, page, PAGE_NOACCESS, &old);
      g_guardedRegion = region;
      g_guardedBlock = region + page;
      return region + page;
    }
  }
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void Free(void* p) {
  if (!p) return;
  if (p == g_guardedBlock.load()) {
    // MEM_RELEASE wants the region's start, one page below the data, and size 0.
    VirtualFree(g_guardedRegion.load(), 0, MEM_RELEASE);
    g_guardedBlock = nullptr;
    g_guardedRegion = nullptr;
    return;
  }
  std::free(p);
}

}  // namespace

namespace guarded {
void GuardNextAllocation(size_t bytes) { g_guardSize = bytes; }
}  // namespace guarded

void* operator new(size_t bytes) { return Allocate(bytes); }
void* operator new[](size_t bytes) { return Allocate(bytes); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
