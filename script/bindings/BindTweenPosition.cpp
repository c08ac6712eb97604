// TweenPosition: tweens the local (or world) position.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"
#include "ui/TweenPosition.h"

namespace {
// Without a worldSpace argument the choice is left to TweenPosition::Begin; the form below passes
// the script's own.
TweenPosition* Begin(SceneObject* go, float duration, Vector3 pos) { return TweenPosition::Begin(go, duration, pos); }
TweenPosition* BeginIn(SceneObject* go, float duration, Vector3 pos, bool worldSpace) {
  return TweenPosition::Begin(go, duration, pos, worldSpace);
}
}  // namespace

void BindTweenPosition() {
  // Both "Begin" entries return the tween, so a script can go on to set its other fields. The ends
  // of the tween and worldSpace are plain fields written without a setter, while value and
  // position go through setter functions on the host class.
  ScriptBinding<TweenPosition>()
      .Summary("tweens the position from `from` to `to` (world position with worldSpace)")
      .Field<&TweenPosition::from>("from")
      .Field<&TweenPosition::to>("to")
      .Field<&TweenPosition::worldSpace>("worldSpace")
      .Property<&TweenPosition::value, &TweenPosition::SetValue>("value")
      .Property<&TweenPosition::position, &TweenPosition::Setposition>("position")
      .Method<&TweenPosition::SetCurrentValueToStart>("SetCurrentValueToStart")
      .Method<&TweenPosition::SetCurrentValueToEnd>("SetCurrentValueToEnd")
      .Static<&Begin>("Begin")
      .Static<&BeginIn>("Begin");
}
