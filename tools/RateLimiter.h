#pragma once
// Paces the bytes `shell-tool serve` sends so that all transfers together stay at a set rate, as
// over a phone's connection: each caller reserves its next chunk and sleeps until its turn. Time
// left unused while nothing was sent is not saved up, so an idle server does not burst.
//
// Thread-safe: the answering threads share one limiter.
#include <chrono>
#include <cstdint>

#include "platform/core/Mutex.h"

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // `bytesPerSecond` above 0.
  explicit RateLimiter(std::uint64_t bytesPerSecond);

  // Reserves `bytes` at `now`; the point in time the caller may send them at (`now` when the
  // line is free).
  [[nodiscard]] Clock::time_point Reserve(std::uint64_t bytes, Clock::time_point now);

  std::uint64_t bytesPerSecond() const { return bytesPerSecond_; }

 private:
  const std::uint64_t bytesPerSecond_;
  Mutex mutex_;
  Clock::time_point free_ GUARDED_BY(mutex_){};  // when the bytes reserved so far have gone out
};
