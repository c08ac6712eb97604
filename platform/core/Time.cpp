/*
 * Validates the clock settings and advances the shared frame state, deriving capped and scaled
 * times from the real elapsed time.
 */
#include "platform/core/Time.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Errors.h"

void Time::SetScale(float scale) {
  // Written as a negated comparison so that NaN is rejected too. Zero is allowed and freezes game
  // time.
  if (!(scale >= 0) || !std::isfinite(scale)) throw ArgumentOutOfRangeError("time scale must be a finite value >= 0");
  state_.scale = scale;
}

void Time::SetFixedStep(float seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) throw ArgumentOutOfRangeError("fixed step must be > 0");
  state_.fixedStep = seconds;
}

void Time::SetMaxFrameTime(float seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) throw ArgumentOutOfRangeError("frame-length cap must be > 0");
  state_.maxFrameTime = seconds;
}

void Time::BeginFrame(double realNow, double realElapsed) {
  ++state_.frame;
  state_.realTime = realNow;
  // Negative elapsed time counts as 0. With a cap of 0.1 and a scale of 0.5, a 0.5 s stall gives
  // unscaledDelta 0.1 and delta 0.05.
  const float unscaled = static_cast<float>(std::min<double>(std::max(realElapsed, 0.0), state_.maxFrameTime));
  state_.unscaledDelta = unscaled;
  state_.delta = unscaled * state_.scale;
  state_.unscaledTime += unscaled;
  state_.gameTime += state_.delta;
}
