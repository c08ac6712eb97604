// TweenPosition: tweens the local (or world) position.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"
#include "ui/TweenPosition.h"

namespace {
// The tween's ends and value, as the members of its own class.
Vector3 From(const TweenPosition& t) { return t.from(); }
void SetFrom(TweenPosition& t, Vector3 v) { t.Setfrom(v); }
Vector3 To(const TweenPosition& t) { return t.to(); }
void SetTo(TweenPosition& t, Vector3 v) { t.Setto(v); }
auto ValueOf(TweenPosition& t) { return t.value(); }
void SetValueOf(TweenPosition& t, decltype(t.value()) v) { t.SetValue(v); }
void ToStart(TweenPosition& t) { t.SetCurrentValueToStart(); }
void ToEnd(TweenPosition& t) { t.SetCurrentValueToEnd(); }
TweenPosition* Begin(SceneObject* go, float duration, Vector3 pos) { return TweenPosition::Begin(go, duration, pos); }
TweenPosition* BeginIn(SceneObject* go, float duration, Vector3 pos, bool worldSpace) {
  return TweenPosition::Begin(go, duration, pos, worldSpace);
}
}  // namespace

void BindTweenPosition() {
  ScriptBinding<TweenPosition>()
      .Summary("tweens the position from `from` to `to` (world position with worldSpace)")
      .Property<&From, &SetFrom>("from")
      .Property<&To, &SetTo>("to")
      .Property<&TweenPosition::worldSpace, &TweenPosition::SetworldSpace>("worldSpace")
      .Property<&ValueOf, &SetValueOf>("value")
      .Property<&TweenPosition::position, &TweenPosition::Setposition>("position")
      .Method<&ToStart>("SetCurrentValueToStart")
      .Method<&ToEnd>("SetCurrentValueToEnd")
      .Static<&Begin>("Begin")
      .Static<&BeginIn>("Begin");
}
