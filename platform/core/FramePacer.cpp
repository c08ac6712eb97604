#include "platform/core/FramePacer.h"

#include <chrono>
#include <cmath>
#include <thread>

FramePacer::FramePacer(const Clock& clock, double frameRate, Sleeper sleeper)
    : clock_(clock), rate_(frameRate > 0 && std::isfinite(frameRate) ? frameRate : 0), sleeper_(std::move(sleeper)) {
  if (!sleeper_) {
    sleeper_ = [&clock](double until) {
      const double left = until - clock.Now();
      if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    };
  }
}

double FramePacer::SlotStart(std::int64_t k) const {
  // From the slot number each time, never summed, so that rounding does not drift over a long run.
  return rate_ > 0 ? start_ + static_cast<double>(k) / rate_ : start_;
}

void FramePacer::WaitForFrame() {
  if (slot_ < 0) {
    start_ = clock_.Now();
    slot_ = 0;
    return;
  }
  std::int64_t next = slot_ + 1;
  if (rate_ <= 0) {
    slot_ = next;
    return;
  }
  const double now = clock_.Now();
  const double due = SlotStart(next);
  if (now < due) {
    sleeper_(due);
  } else {
    // Late: run now, in the slot now falls in; the slots before it are gone.
    const auto current = static_cast<std::int64_t>(std::floor((now - start_) * rate_));
    if (current > next) {
      skipped_ += current - next;
      next = current;
    }
  }
  slot_ = next;
}
