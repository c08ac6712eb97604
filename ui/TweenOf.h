#pragma once
#include <span>
#include <vector>

#include "platform/core/MathTypes.h"
#include "platform/core/Transform.h"
#include "ui/Tweener.h"

// The one implementation of the three tweens. `Kind` says how a tween reads and writes its
// transform value and how it interpolates between its two ends (three floats each: positions,
// scales, or Euler angles):
//   using Value;                                   what `value` is (Vector3, Quaternion)
//   static constexpr int LANE;                      the tween system's array for the kind
//   static Vector3 Ends();                          from and to of a new tween
//   static Value Read(const Transform&, const TweenRun&);
//   static void Write(Transform&, const TweenRun&, Value);
//   static Vector3 ToEnds(Value); static Value FromEnds(Vector3);
//   static void Apply(Transform&, const TweenRun&, float factor);   the eased factor, unclamped
template <class Derived, class Kind>
class TweenOf : public Tweener {
 public:
  using ValueType = typename Kind::Value;

  Vector3 from() const { return run().from; }
  void Setfrom(Vector3 v) { run().from = v; }
  Vector3 to() const { return run().to; }
  void Setto(Vector3 v) { run().to = v; }

  ValueType value() { return Kind::Read(transform(), run()); }
  void SetValue(ValueType v) { Kind::Write(transform(), run(), v); }

  void SetStartToCurrentValue() override { Setfrom(Kind::ToEnds(value())); }
  void SetEndToCurrentValue() override { Setto(Kind::ToEnds(value())); }
  void SetCurrentValueToStart() { SetValue(Kind::FromEnds(from())); }
  void SetCurrentValueToEnd() { SetValue(Kind::FromEnds(to())); }

  // The first tween of group 0 on go (added when there is none) runs from the current value to
  // `target` over `duration`; with no duration the value is there at once and the tween stays
  // disabled.
  static Derived* Begin(SceneObject* go, float duration, ValueType target) {
    Derived* comp = Tweener::Begin<Derived>(go, duration);
    if (comp == nullptr) return nullptr;
    comp->BeginTo(target);
    return comp;
  }

 protected:
  TweenOf() : Tweener(Kind::LANE, &StepLane, Kind::Ends()) {}

  void BeginTo(ValueType target) {
    Setfrom(Kind::ToEnds(value()));
    Setto(Kind::ToEnds(target));
    if (duration() <= 0) {
      Sample(1, true);
      SetEnabled(false);
    }
  }
  void OnUpdate(float factor, bool) override { Kind::Apply(transform(), run(), factor); }

 private:
  // The frame's pass over the kind's running records: no virtual call and no lookup per tween.
  static void StepLane(std::span<TweenRun> runs, const TweenClock& clock, std::vector<TweenSystem::Finished>& finished) {
    for (TweenRun& r : runs) {
      if (clock.checkOwners && !r.owner->IsAlive()) continue;
      const float delta = r.ignoreTimeScale ? clock.unscaledDelta : clock.delta;
      const float now = r.ignoreTimeScale ? clock.unscaledTime : clock.gameTime;
      const TweenRun::Advance advance = r.Step(delta, now);
      if (advance == TweenRun::Advance::Wait) continue;
      float v;
      if (r.curve) {
        v = r.owner->EasedFactor(r.factor);
      } else if (r.method == TweenMethod::Linear) {
        v = std::clamp(r.factor, 0.0f, 1.0f);
      } else {
        v = Tweener::Ease(r.method, r.steeperCurves, r.factor);
      }
      Kind::Apply(*r.target, r, v);
      if (advance == TweenRun::Advance::Finish) {
        finished.push_back({Handle<Tweener>(r.owner), static_cast<const TweenOf*>(r.owner)->generation()});
      }
    }
  }
};
