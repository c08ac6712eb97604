// TweenRotation: tweens the local rotation between Euler angles.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"
#include "ui/TweenRotation.h"

namespace {
// `target` is a quaternion, while `from` and `to` are Euler angles in a Vector3, so a script
// passes a rotation here and degrees to the two fields.
TweenRotation* BeginTo(SceneObject* go, float duration, Quaternion target) { return TweenRotation::Begin(go, duration, target); }
// The tween's ends and value, as the members of its own class.
Vector3 From(const TweenRotation& t) { return t.from(); }
// Takes Euler angles in degrees, one per component, and not a rotation value.
void SetFrom(TweenRotation& t, Vector3 v) { t.Setfrom(v); }
Vector3 To(const TweenRotation& t) { return t.to(); }
void SetTo(TweenRotation& t, Vector3 v) { t.Setto(v); }
// Returns by value, so a script that changes the result has to assign it back to `value` to turn
// the object.
auto ValueOf(TweenRotation& t) { return t.value(); }
// The parameter type is taken from value() itself, so getter and setter stay in step if that type
// changes.
void SetValueOf(TweenRotation& t, decltype(t.value()) v) { t.SetValue(v); }
void ToStart(TweenRotation& t) { t.SetCurrentValueToStart(); }
void ToEnd(TweenRotation& t) { t.SetCurrentValueToEnd(); }
}  // namespace

// The functions above have internal linkage, so other binding files can use the same names, such
// as From and ToStart, without a clash at link time.
void BindTweenRotation() {
  // The choice in quaternionLerp shows when the angles wrap: from 350 to 10 degrees about one
  // axis, going angle by angle passes 180 halfway, while the shortest arc covers 20 degrees and
  // passes 0.
  ScriptBinding<TweenRotation>()
      .Summary("tweens the local rotation from `from` to `to` (Euler angles in degrees)")
      .Property<&From, &SetFrom>("from")
      .Doc("the start Euler angles in degrees")
      .Property<&To, &SetTo>("to")
      .Doc("the end Euler angles in degrees")
      .Property<&TweenRotation::quaternionLerp, &TweenRotation::SetquaternionLerp>("quaternionLerp")
      .Doc("whether the rotation follows the shortest arc instead of going angle by angle")
      .Property<&ValueOf, &SetValueOf>("value")
      .Doc("the current local rotation")
      .Property<&TweenRotation::rotation, &TweenRotation::Setrotation>("rotation")
      .Doc("the current local rotation, as value")
      .Method<&ToStart>("SetCurrentValueToStart")
      .Doc("sets the current value to `from`")
      .Method<&ToEnd>("SetCurrentValueToEnd")
      .Doc("sets the current value to `to`")
      .Static<&BeginTo>("Begin")
      .Doc("the first group-0 rotation tween on `go`, turning it from its rotation to `target`", {"go", "duration", "target"})
      .Static<&TweenRotation::Slerp>("Slerp")
      .Doc("the rotation `t` (clamped to 0..1) of the way from `a` to `b` along the shortest arc", {"a", "b", "t"});
}
