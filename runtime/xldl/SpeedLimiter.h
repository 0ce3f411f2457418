// One download rate limit shared by every connection of every task (0: no limit).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class SpeedLimiter {
 public:
  void SetLimit(int64_t bytesPerSecond);
  int64_t Limit() const { return m_limit.load(); }
  // Accounts for bytes just received and sleeps as long as the limit asks; the wait ends
  // early when stopRequested answers true.
  void Consume(int64_t bytes, const std::function<bool()>& stopRequested);

 private:
  std::atomic<int64_t> m_limit{0};
  std::mutex m_mutex;
  double m_nextFreeSeconds = 0;  // when the bytes accounted so far have been "paid for"
};
