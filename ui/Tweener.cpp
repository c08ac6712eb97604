/*
 * Holds the parts of a tween that run outside the per-frame step: easing formulas, starting,
 * turning and resetting a run, and reporting its finish. The sign of the step per second carries
 * the direction, and the factor carries the progress; the play methods alter these two and enable
 * the component. The frame step in the header then advances the factor and calls EndRun when a
 * Once run is over.
 */
#include "ui/Tweener.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

// Play is overloaded, so each registration needs a cast to select one of the two functions.
const TypeInfo& Tweener::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Tweener, Component>("Tweener")
                                    .Field("method", &Tweener::method)
                                    .Field("style", &Tweener::style)
                                    .Field("animationCurve", &Tweener::animationCurve)
                                    .Field("ignoreTimeScale", &Tweener::ignoreTimeScale)
                                    .Field("AnimCoordType", &Tweener::AnimCoordType)
                                    .Field("duration", &Tweener::duration)
                                    .Field("delay", &Tweener::delay)
                                    .Field("steeperCurves", &Tweener::steeperCurves)
                                    .Field("tweenGroup", &Tweener::tweenGroup)
                                    .Field("AutoPlay", &Tweener::AutoPlay)
                                    .Field("eventReceiver", &Tweener::eventReceiver)
                                    .Field("callWhenFinished", &Tweener::callWhenFinished)
                                    .Method("Play", static_cast<void (Tweener::*)()>(&Tweener::Play))
                                    .Method("Play", static_cast<void (Tweener::*)(bool)>(&Tweener::Play))
                                    .Method("PlayForward", &Tweener::PlayForward)
                                    .Method("PlayReverse", &Tweener::PlayReverse)
                                    .Method("Toggle", &Tweener::Toggle)
                                    .Method("ResetToBeginning", &Tweener::ResetToBeginning)
                                    .Method("PlayTween", &Tweener::PlayTween)
                                    .Method("Sample", &Tweener::Sample)
                                    .Method("SetStartToCurrentValue", &Tweener::SetStartToCurrentValue)
                                    .Method("SetEndToCurrentValue", &Tweener::SetEndToCurrentValue)
                                    .Done();
  return type;
}

void Tweener::SettweenFactor(float value) { mFactor = std::clamp(value, 0.0f, 1.0f); }

void Tweener::EndRun() {
  // Disabling comes before the report, so a receiver that starts the tween again is not switched
  // off afterwards.
  SetEnabled(false);
  Finish();
}

void Tweener::Finish() {
  // One report runs at a time: a tween that finishes inside another's report sends no message and
  // calls no callbacks.
  if (current != nullptr) return;
  // Receivers may destroy this tween; `current` is put back whatever they do.
  const Handle<Tweener> self(this);
  current = this;
  struct Restore {
    ~Restore() { Tweener::current = nullptr; }
  } restore;
  if (SceneObject* receiver = eventReceiver.get(); receiver != nullptr && !callWhenFinished.empty()) {
    const Value argument(Handle<Object>(this));
    receiver->SendMessage(callWhenFinished, std::span<const Value>(&argument, 1));
  }
  // The message may have destroyed this tween, so its callback list is touched only if the handle
  // still resolves.
  if (self) onFinished.Invoke(this);
}

float Tweener::Bounce(float x) {
  if (x < 0.363636f) return 7.5685f * x * x;
  if (x < 0.727272f) {
    x -= 0.545454f;
    return 7.5625f * x * x + 0.75f;
  }
  if (x < 0.90909f) {
    x -= 0.818181f;
    return 7.5625f * x * x + 0.9375f;
  }
  x -= 0.9545454f;
  return 7.5625f * x * x + 0.984375f;
}

float Tweener::Ease(Method method, bool steeper, float factor) {
  float v = std::clamp(factor, 0.0f, 1.0f);
  constexpr float HALF_PI = 1.5707964f;
  constexpr float TWO_PI = 6.2831855f;
  switch (method) {
    case Method::Linear: break;
    case Method::EaseIn:
      // Halfway this gives 1 - 0.707 = 0.293, and squaring it for the steeper form gives 0.086.
      v = 1 - std::sin(HALF_PI * (1 - v));
      if (steeper) v *= v;
      break;
    case Method::EaseOut:
      v = std::sin(HALF_PI * v);
      if (steeper) {
        v = 1 - v;
        v = 1 - v * v;
      }
      break;
    case Method::EaseInOut:
      v -= std::sin(v * TWO_PI) / TWO_PI;
      if (steeper) {
        // The steeper form works on distance from the middle. An input of 0.25 has become 0.091,
        // which maps to -0.818, then 0.967 with its sign set aside, and returns as 0.017.
        v = v * 2 - 1;
        const float sign = v < 0 ? -1.0f : 1.0f;
        v = 1 - std::fabs(v);
        v = 1 - v * v;
        v = sign * v * 0.5f + 0.5f;
      }
      break;
    case Method::BounceIn: v = Bounce(v); break;
    // Mirrors the curve in both directions, so the bounces come near the start instead of near the
    // end.
    case Method::BounceOut: v = 1 - Bounce(1 - v); break;
  }
  return v;
}

void Tweener::Play(bool forward) {
  // Only the direction changes and the factor stays: with duration 2 the step is 0.5 or -0.5 per
  // second, continuing from the present point.
  mAmountPerDelta = std::fabs(amountPerDelta());
  if (!forward) mAmountPerDelta = -mAmountPerDelta;
  SetEnabled(true);
  UpdateTween();
}

void Tweener::Toggle() {
  // Above zero the direction flips; at zero there is nothing to run back to, so it goes forward.
  if (mFactor > 0) {
    mAmountPerDelta = -amountPerDelta();
  } else {
    mAmountPerDelta = std::fabs(amountPerDelta());
  }
  SetEnabled(true);
}

void Tweener::ResetToBeginning() {
  mStarted = false;
  // A reverse run begins at 1. Sampling it at once shows the starting value without waiting for a
  // frame.
  mFactor = amountPerDelta() < 0 ? 1.0f : 0.0f;
  Sample(mFactor, false);
}

void Tweener::PlayTween() {
  ResetToBeginning();
  Play(true);
}

void Tweener::SetOnFinished(VoidDelegate del) {
  onFinished.Clear();
  onFinished.Add(std::move(del));
}

void Tweener::AddOnFinished(VoidDelegate del) {
  // Removing until nothing matches leaves the callback registered once, at the end of the list.
  while (onFinished.Remove(del)) {
  }
  onFinished.Add(std::move(del));
}

void Tweener::RemoveOnFinished(const VoidDelegate& del) {
  onFinished.Remove(del);
  mTemp.Remove(del);
}

void Tweener::Reset() {
  if (!mStarted) {
    SetStartToCurrentValue();
    SetEndToCurrentValue();
  }
}

void Tweener::PrepareBegin(float newDuration) {
  mStarted = false;
  duration = newDuration;
  mFactor = 0;
  // Duration must be set first, because amountPerDelta derives the step from it but keeps the old
  // sign, which fabs then drops. Method, delay, ignoreTimeScale and callbacks of a reused tween
  // are not reset.
  mAmountPerDelta = std::fabs(amountPerDelta());
  style = Style::Once;
  animationCurve = AnimationCurve::Identity();
  SetEnabled(true);
}
