#include "tools/RateLimiter.h"

#include <algorithm>
#include <stdexcept>

RateLimiter::RateLimiter(std::uint64_t bytesPerSecond) : bytesPerSecond_(bytesPerSecond) {
  if (bytesPerSecond == 0) throw std::invalid_argument("a rate of 0 bytes a second");
}

RateLimiter::Clock::time_point RateLimiter::Reserve(std::uint64_t bytes, Clock::time_point now) {
  // Nanoseconds the bytes take on the line; long double keeps a 64-bit byte count exact enough.
  const auto takes = std::chrono::nanoseconds(
      static_cast<std::int64_t>(static_cast<long double>(bytes) * 1e9L / static_cast<long double>(bytesPerSecond_)));
  MutexLock lock(mutex_);
  const Clock::time_point start = std::max(now, free_);
  free_ = start + std::chrono::duration_cast<Clock::duration>(takes);
  return start;
}
