// TweenRotation: tweens the local rotation between Euler angles.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"
#include "ui/TweenRotation.h"

namespace {
TweenRotation* BeginTo(SceneObject* go, float duration, Quaternion target) { return TweenRotation::Begin(go, duration, target); }
// The tween's ends and value, as the members of its own class.
Vector3 From(const TweenRotation& t) { return t.from(); }
void SetFrom(TweenRotation& t, Vector3 v) { t.Setfrom(v); }
Vector3 To(const TweenRotation& t) { return t.to(); }
void SetTo(TweenRotation& t, Vector3 v) { t.Setto(v); }
auto ValueOf(TweenRotation& t) { return t.value(); }
void SetValueOf(TweenRotation& t, decltype(t.value()) v) { t.SetValue(v); }
void ToStart(TweenRotation& t) { t.SetCurrentValueToStart(); }
void ToEnd(TweenRotation& t) { t.SetCurrentValueToEnd(); }
}  // namespace

void BindTweenRotation() {
  ScriptBinding<TweenRotation>()
      .Summary("tweens the local rotation from `from` to `to` (Euler angles in degrees)")
      .Property<&From, &SetFrom>("from")
      .Property<&To, &SetTo>("to")
      .Property<&TweenRotation::quaternionLerp, &TweenRotation::SetquaternionLerp>("quaternionLerp")
      .Property<&ValueOf, &SetValueOf>("value")
      .Property<&TweenRotation::rotation, &TweenRotation::Setrotation>("rotation")
      .Method<&ToStart>("SetCurrentValueToStart")
      .Method<&ToEnd>("SetCurrentValueToEnd")
      .Static<&BeginTo>("Begin")
      .Static<&TweenRotation::Slerp>("Slerp");
}
