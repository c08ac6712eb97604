// TweenRotation: tweens the local rotation between Euler angles.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"
#include "ui/TweenRotation.h"

void BindTweenRotation() {
  // Begin and Slerp are bound without adapters, since each has a single signature to offer. The
  // ends and quaternionLerp are written directly as fields; value and rotation each pass through
  // their own setter.
  ScriptBinding<TweenRotation>()
      .Summary("tweens the local rotation from `from` to `to` (Euler angles in degrees)")
      .Field<&TweenRotation::from>("from")
      .Field<&TweenRotation::to>("to")
      .Field<&TweenRotation::quaternionLerp>("quaternionLerp")
      .Property<&TweenRotation::value, &TweenRotation::SetValue>("value")
      .Property<&TweenRotation::rotation, &TweenRotation::Setrotation>("rotation")
      .Method<&TweenRotation::SetCurrentValueToStart>("SetCurrentValueToStart")
      .Method<&TweenRotation::SetCurrentValueToEnd>("SetCurrentValueToEnd")
      .Static<&TweenRotation::Begin>("Begin")
      .Static<&TweenRotation::Slerp>("Slerp");
}
