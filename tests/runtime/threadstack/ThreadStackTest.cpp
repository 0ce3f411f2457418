// A thread's stack below the part in use is given back: those pages are no longer resident,
// what the thread's frames hold stays, and the stack works as before when it grows again.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/ThreadStack.h"
#include "runtime/toolkit/TaskThread.h"

namespace {

// Resident pages of [low, high).
int ResidentPages(ULONG_PTR low, ULONG_PTR high) {
  int n = 0;
  for (ULONG_PTR a = low & ~static_cast<ULONG_PTR>(0xFFF); a < high; a += 0x1000) {
    PSAPI_WORKING_SET_EX_INFORMATION info{};
    info.VirtualAddress = reinterpret_cast<void*>(a);
    if (QueryWorkingSetEx(GetCurrentProcess(), &info, sizeof(info)) && info.VirtualAttributes.Valid) ++n;
  }
  return n;
}

__attribute__((noinline)) ULONG_PTR StackLimit() {
  char here = 0;
  return vandrel::StackCommittedLow(&here);
}

// Recursion that writes every byte of 4 kB per level and sums what it wrote on the way back:
// depth levels use about depth x 4 kB of stack.
__attribute__((noinline)) uint32_t DeepSum(int depth, uint32_t seed) {
  volatile unsigned char block[4000];
  for (size_t i = 0; i < sizeof(block); ++i) block[i] = static_cast<unsigned char>(seed + i * 7 + depth);
  uint32_t below = depth > 0 ? DeepSum(depth - 1, seed * 31 + 1) : 0;
  uint32_t sum = below;
  for (size_t i = 0; i < sizeof(block); ++i) sum = sum * 3 + block[i];
  return sum;
}

struct Seen {
  uint32_t sumBefore = 0, sumAfter = 0;
  int residentBefore = 0, residentAfter = 0;
  SIZE_T released = 0;
  bool frameKept = false;
};

__attribute__((noinline)) void UseReleaseAndUseAgain(Seen& seen) {
  // The frame's own data, which must survive.
  unsigned char frame[6000];
  for (size_t i = 0; i < sizeof(frame); ++i) frame[i] = static_cast<unsigned char>(i * 13 + 5);
  seen.sumBefore = DeepSum(150, 7);  // ~600 kB below this frame written
  char here = 0;
  const ULONG_PTR below = (reinterpret_cast<ULONG_PTR>(&here) - 64 * 1024) & ~static_cast<ULONG_PTR>(0xFFF);
  seen.residentBefore = ResidentPages(StackLimit(), below);
  seen.released = vandrel::ReleaseUnusedStack();
  seen.residentAfter = ResidentPages(StackLimit(), below);
  seen.frameKept = true;
  for (size_t i = 0; i < sizeof(frame); ++i)
    if (frame[i] != static_cast<unsigned char>(i * 13 + 5)) seen.frameKept = false;
  seen.sumAfter = DeepSum(150, 7);
}

TEST(ThreadStack, PagesBelowTheCallerAreGivenBackItsFramesKeptAndTheStackGrowsAgain) {
  Seen seen;
  std::thread([&] { UseReleaseAndUseAgain(seen); }).join();
  EXPECT_GT(seen.residentBefore, 100) << "the deep calls did not make the pages below resident";
  EXPECT_GE(seen.released, static_cast<SIZE_T>(500 * 1024));
  EXPECT_LE(seen.residentAfter, 2) << "pages below the caller still resident: " << seen.residentAfter << " of "
                                   << seen.residentBefore;
  EXPECT_TRUE(seen.frameKept) << "the caller's frame changed";
  EXPECT_EQ(seen.sumAfter, seen.sumBefore) << "the stack computes otherwise once given back";
}

// Near the lowest page of the stack there is nothing to give back, and nothing breaks.
__attribute__((noinline)) SIZE_T ReleaseNearTheLimit() {
  char here = 0;
  const ULONG_PTR room = reinterpret_cast<ULONG_PTR>(&here) - StackLimit();
  if (room > vandrel::kStackPagesKept) {
    // Go down until less than the kept pages lie below.
    volatile unsigned char block[4000];
    block[0] = 1;
    return ReleaseNearTheLimit() + block[0] - 1;
  }
  return vandrel::ReleaseUnusedStack();
}

DWORD WINAPI ReleaseNearTheLimitThread(void* out) {
  *static_cast<SIZE_T*>(out) = ReleaseNearTheLimit();
  return 0;
}

TEST(ThreadStack, AtTheBottomOfTheStackNothingIsGivenBack) {
  SIZE_T released = 1;
  // A thread of 256 kB (Wine rounds stacks up to 1 MB) walks down to its stack's lowest page.
  HANDLE thread = CreateThread(nullptr, 256 * 1024, &ReleaseNearTheLimitThread, &released,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_TRUE(thread);
  ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(released, 0u);
}

// The toolkit's task thread lives as long as the program: it starts with the stack below its
// entry given back (under Wine a new thread's first megabyte of stack is resident otherwise).
class MeasureStack : public DuiVision::IBaseTask {
 public:
  MeasureStack(int& resident, HANDLE done) : m_resident(resident), m_done(done) {}
  void TaskProcess() override {
    char here = 0;
    const ULONG_PTR below = (reinterpret_cast<ULONG_PTR>(&here) - 64 * 1024) & ~static_cast<ULONG_PTR>(0xFFF);
    m_resident = ResidentPages(StackLimit(), below);
    SetEvent(m_done);
  }

 private:
  int& m_resident;
  HANDLE m_done;
};

TEST(ThreadStack, TheTaskThreadKeepsNoStackItDoesNotUse) {
  int resident = -1;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    TaskThread thread;
    thread.Queue(new MeasureStack(resident, done));
    ASSERT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0) << "the task never ran";
  }
  CloseHandle(done);
  EXPECT_LE(resident, 4) << "pages of the task thread's stack resident below what it uses";
}

}  // namespace
