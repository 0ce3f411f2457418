// A virtual-clock limiter: each byte takes 1/limit seconds of a shared clock.
#include "runtime/xldl/SpeedLimiter.h"

#include <windows.h>

#include <algorithm>

namespace {

// Paces downloads by keeping one point in time up to which the received bytes are paid for.
// Consume pushes that point forward under the mutex, then waits for it outside the lock, so other
// connections can book their bytes meanwhile.
double NowSeconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

// Restarting the clock drops any debt run up under the old limit.
void SpeedLimiter::SetLimit(int64_t bytesPerSecond) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_limit = std::max<int64_t>(0, bytesPerSecond);
  m_nextFreeSeconds = NowSeconds();
}

void SpeedLimiter::Consume(int64_t bytes, const std::function<bool()>& stopRequested) {
  int64_t limit = m_limit.load();
  if (limit <= 0 || bytes <= 0) return;
  double waitUntil;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    double now = NowSeconds();
    // An idle spell earns at most a short burst.
    m_nextFreeSeconds = std::max(m_nextFreeSeconds, now - 0.25);
    // At 1048576 bytes per second, 65536 bytes cost 0.0625 seconds.
    m_nextFreeSeconds += static_cast<double>(bytes) / static_cast<double>(limit);
    waitUntil = m_nextFreeSeconds;
  }
  for (;;) {
    double left = waitUntil - NowSeconds();
    if (left <= 0 || stopRequested()) return;
    // Short naps keep stopRequested polled about every 100 ms; the added millisecond prevents a
    // Sleep(0) spin.
    Sleep(static_cast<DWORD>(std::min(left, 0.1) * 1000) + 1);
  }
}
