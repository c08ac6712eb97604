#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/MathTypes.h"

class Transform;
class Tweener;

enum class TweenMethod : std::uint8_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, BounceIn = 4, BounceOut = 5 };
enum class TweenStyle : std::uint8_t { Once = 0, Loop = 1, PingPong = 2 };

// Everything one frame of a tween reads and writes, in one record: the settings the frame update
// uses, the run's state and the two ends. While a tween runs the record lives in the tween
// system's array for its kind, next to the other running tweens; otherwise in the tween itself.
struct TweenRun {
  Transform* target = nullptr;  // the tween's own transform, which lives as long as the tween
  Tweener* owner = nullptr;
  Vector3 from{};
  Vector3 to{};
  float factor = 0;             // mFactor: progress of the run, 0..1
  float amountPerDelta = 1000;  // mAmountPerDelta: factor change per second; the sign is the direction
  float startTime = 0;          // mStartTime
  float duration = 1.0f;
  float lastDuration = 0;       // mDuration: the duration amountPerDelta was computed for
  float delay = 0;
  TweenMethod method = TweenMethod::Linear;
  TweenStyle style = TweenStyle::Once;
  bool ignoreTimeScale = true;
  bool steeperCurves = false;
  bool started = false;  // mStarted: the delay has been computed
  bool curve = false;    // a curve other than the identity is set (the tween evaluates it)
  bool option = false;   // worldSpace of a position tween, quaternionLerp of a rotation tween

  // amountPerDelta of the tweens: recomputed when the duration changed, keeping the direction.
  float AmountPerDelta() {
    if (lastDuration != duration) [[unlikely]] {
      lastDuration = duration;
      const float magnitude = duration > 0 ? 1.0f / duration : 1000.0f;
      amountPerDelta = amountPerDelta < 0 ? -magnitude : magnitude;
    }
    return amountPerDelta;
  }

  enum class Advance { Wait, Sample, Finish };
  // One frame of the run with this frame's time and the current time of the tween's clock:
  // starts the delay on the first update, then moves the factor and applies the style. Finish
  // when a Once run has reached its end (the factor is then clamped to 0..1).
  [[gnu::always_inline]] Advance Step(float delta, float now) {
    if (!started) [[unlikely]] {
      started = true;
      startTime = now + delay;
    }
    if (now < startTime) [[unlikely]] return Advance::Wait;
    factor += AmountPerDelta() * delta;
    if (style == TweenStyle::Loop) {
      if (factor > 1) factor -= std::floor(factor);
    } else if (style == TweenStyle::PingPong) {
      if (factor > 1) {
        factor = 1 - (factor - std::floor(factor));
        amountPerDelta = -amountPerDelta;
      } else if (factor < 0) {
        factor = -factor;
        factor -= std::floor(factor);
        amountPerDelta = -amountPerDelta;
      }
    } else if (duration == 0 || factor > 1 || factor < 0) [[unlikely]] {
      // A run of no length ends at its far end, even in a frame too short (or paused) to get
      // there through the factor's step.
      if (duration == 0) factor = amountPerDelta < 0 ? 0.0f : 1.0f;
      factor = std::clamp(factor, 0.0f, 1.0f);
      return Advance::Finish;
    }
    return Advance::Sample;
  }
};

// The time of one frame as the tweens see it: scaled (game) and unscaled.
struct TweenClock {
  float delta = 0;
  float unscaledDelta = 0;
  float gameTime = 0;
  float unscaledTime = 0;
  // The tree changed since the last pass: a tween may have been destroyed (it leaves at the end of
  // the frame), so each record's owner is checked.
  bool checkOwners = false;
};
