/*
 * Runs a tween's life cycle: it moves the run's record in and out of the tween system, eases the
 * factor, and starts, turns and ends runs. Enabling joins the system's lane once the first-frame
 * step has run, and disabling leaves it. Play and the first-frame step advance the record directly
 * through UpdateTween, while the system's pass advances joined records and calls EndRun for those
 * that finish. Control calls raise the generation, by which the system drops a finish that it
 * found before the call.
 */
#include "ui/Tweener.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& Tweener::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Tweener, Component>("Tweener")
                                    .Property("method", &Tweener::method, &Tweener::Setmethod)
                                    .Property("style", &Tweener::style, &Tweener::Setstyle)
                                    .Property("animationCurve", &Tweener::animationCurve, &Tweener::SetanimationCurve)
                                    .Property("ignoreTimeScale", &Tweener::ignoreTimeScale, &Tweener::SetignoreTimeScale)
                                    .Field("AnimCoordType", &Tweener::AnimCoordType)
                                    .Property("duration", &Tweener::duration, &Tweener::Setduration)
                                    .Property("delay", &Tweener::delay, &Tweener::Setdelay)
                                    .Property("steeperCurves", &Tweener::steeperCurves, &Tweener::SetsteeperCurves)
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

Tweener::Tweener(int lane, TweenSystem::LaneStep step, Vector3 ends) : step_(step), lane_(lane) {
  idle_.owner = this;
  idle_.from = ends;
  idle_.to = ends;
}

Tweener::~Tweener() { Leave(); }

void Tweener::SetanimationCurve(std::optional<AnimationCurve> value) {
  animationCurve_ = std::move(value);
  // The flag must follow the curve, because the system's pass asks the owner for EasedFactor only
  // when it is set.
  run().curve = animationCurve_.has_value() && !(*animationCurve_ == AnimationCurve::Identity());
}

float Tweener::EasedFactor(float factor) const {
  const TweenRun& r = run();
  float v = r.method == Method::Linear ? std::clamp(factor, 0.0f, 1.0f) : Ease(r.method, r.steeperCurves, factor);
  // The curve gets the eased value, not the raw factor, and its result is not clamped, so it may
  // overshoot 0..1.
  if (r.curve && animationCurve_) v = animationCurve_->Evaluate(v);
  return v;
}

void Tweener::SettweenFactor(float value) {
  Changed();
  run().factor = std::clamp(value, 0.0f, 1.0f);
}

void Tweener::Join() {
  // Enabled and Started may both get here; a second join would leave two records for one tween.
  if (slot_ >= 0) return;
  system_ = &TweenSystem::Current();
  idle_.owner = this;
  // The lane's pass writes through this pointer, so it is filled in before the record is copied.
  idle_.target = &transform();
  slot_ = system_->Join(lane_, step_, idle_);
}

void Tweener::Leave() {
  if (slot_ < 0) return;
  // The lane's copy holds the current settings and progress, so it replaces the idle one. This
  // also changes the slot of the record moved into the gap, so references into the lane do not
  // survive it.
  idle_ = system_->Leave(lane_, slot_);
  slot_ = -1;
}

void Tweener::Enabled() {
  Changed();
  // Before the first-frame step the tween stays out of the lane; Started joins it then.
  if (begun_) Join();
}

void Tweener::Started() {
  begun_ = true;
  if (IsActiveAndEnabled()) Join();
  UpdateTween();
}

void Tweener::Disabled() {
  Changed();
  Leave();
  // Must come after Leave, which overwrites idle_ with the lane's record.
  idle_.started = false;  // the delay applies again when the tween is enabled
}

void Tweener::Destroying() { Leave(); }

void Tweener::UpdateTween() {
  TweenRun& r = run();
  // Time step and current time come from the same clock, as startTime is measured on it.
  const float delta = r.ignoreTimeScale ? Time::UnscaledDelta() : Time::Delta();
  const float now = static_cast<float>(r.ignoreTimeScale ? Time::UnscaledTime() : Time::GameTime());
  const TweenRun::Advance advance = r.Step(delta, now);
  if (advance == TweenRun::Advance::Wait) return;
  OnUpdate(EasedFactor(r.factor), advance == TweenRun::Advance::Finish);
  if (advance == TweenRun::Advance::Finish) EndRun();
}

void Tweener::EndRun() {
  // Disabling comes first so that a receiver can start the tween again; done after the report, it
  // would stop that new run.
  SetEnabled(false);
  Finish();
}

void Tweener::Finish() {
  // `current` is shared by all tweens, so one that ends while another's report runs is disabled
  // without a report of its own.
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
  // The message may have destroyed the tween, and its callback list with it.
  if (self) onFinished.Invoke(this);
}

// Four parabolas, lifted so that the curve bounces towards 1: it dips to 0.75 at x = 0.545454 and
// reaches 1 at x = 1.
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
      v = 1 - std::sin(HALF_PI * (1 - v));
      if (steeper) v *= v;
      break;
    case Method::EaseOut:
      v = std::sin(HALF_PI * v);
      if (steeper) {
        // Squares the distance left to the end: 0.707 at half time becomes 0.914.
        v = 1 - v;
        v = 1 - v * v;
      }
      break;
    case Method::EaseInOut:
      v -= std::sin(v * TWO_PI) / TWO_PI;
      if (steeper) {
        // Maps to -1..1, squares the distance to the nearer end and maps back, which keeps both
        // halves symmetric. A factor of 0.25 eases to about 0.091, and to about 0.017 here.
        v = v * 2 - 1;
        const float sign = v < 0 ? -1.0f : 1.0f;
        v = 1 - std::fabs(v);
        v = 1 - v * v;
        v = sign * v * 0.5f + 0.5f;
      }
      break;
    case Method::BounceIn: v = Bounce(v); break;
    case Method::BounceOut: v = 1 - Bounce(1 - v); break;
  }
  return v;
}

void Tweener::Play(bool forward) {
  Changed();
  TweenRun& r = run();
  // AmountPerDelta first takes in a changed duration, then the sign is set: 2 seconds give 0.5, or
  // -0.5 in reverse. The factor is kept, so a run turns from where it is.
  r.amountPerDelta = std::fabs(r.AmountPerDelta());
  if (!forward) r.amountPerDelta = -r.amountPerDelta;
  SetEnabled(true);  // may move the record into the tween system
  // Fetches the record afresh, since `r` may refer to the idle copy that was left behind.
  UpdateTween();
}

void Tweener::Toggle() {
  Changed();
  TweenRun& r = run();
  // At factor 0 there is nothing to run back, so the tween goes forward whatever its last
  // direction was.
  if (r.factor > 0) {
    r.amountPerDelta = -r.AmountPerDelta();
  } else {
    r.amountPerDelta = std::fabs(r.AmountPerDelta());
  }
  SetEnabled(true);
}

void Tweener::ResetToBeginning() {
  Changed();
  TweenRun& r = run();
  r.started = false;
  // The beginning depends on the direction: a reversed run starts from 1. Clearing `started` above
  // makes the delay count again.
  r.factor = r.AmountPerDelta() < 0 ? 1.0f : 0.0f;
  Sample(r.factor, false);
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
  // Removes every equal entry first, so the delegate is called once per finish and moves to the
  // end of the list.
  while (onFinished.Remove(del)) {
  }
  onFinished.Add(std::move(del));
}

void Tweener::RemoveOnFinished(const VoidDelegate& del) {
  onFinished.Remove(del);
  mTemp.Remove(del);
}

void Tweener::Reset() {
  if (!run().started) {
    SetStartToCurrentValue();
    SetEndToCurrentValue();
  }
}

void Tweener::PrepareBegin(float newDuration) {
  Changed();
  TweenRun& r = run();
  r.started = false;
  r.duration = newDuration;
  r.factor = 0;
  // Read after the new duration is stored, so 0.5 seconds give 2 per second; a duration of 0 gives
  // 1000.
  r.amountPerDelta = std::fabs(r.AmountPerDelta());
  r.style = Style::Once;
  // Drops a curve left from earlier use. Method, delay, clock choice and finish callbacks stay as
  // they were on a reused tween.
  SetanimationCurve(AnimationCurve::Identity());
  SetEnabled(true);
}
