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
// The return type is left to follow TweenPosition::value, so it isn't restated here.
auto ValueOf(TweenPosition& t) { return t.value(); }
// decltype takes the parameter type from the getter, without calling it, so the two halves of the
// value property agree even if that type changes.
void SetValueOf(TweenPosition& t, decltype(t.value()) v) { t.SetValue(v); }
void ToStart(TweenPosition& t) { t.SetCurrentValueToStart(); }
void ToEnd(TweenPosition& t) { t.SetCurrentValueToEnd(); }
TweenPosition* Begin(SceneObject* go, float duration, Vector3 pos) { return TweenPosition::Begin(go, duration, pos); }
// Registered as a second "Begin"; the fourth argument picks this form and sets the space in which
// `pos` is read.
TweenPosition* BeginIn(SceneObject* go, float duration, Vector3 pos, bool worldSpace) {
  return TweenPosition::Begin(go, duration, pos, worldSpace);
}
}  // namespace

void BindTweenPosition() {
  // worldSpace decides what value means, so set it before writing value or calling
  // SetCurrentValueToStart or SetCurrentValueToEnd. For an object at local (1, 0, 0) under an
  // unrotated, unscaled parent at (10, 0, 0), value reads (1, 0, 0) without worldSpace and (11, 0,
  // 0) with it.
  ScriptBinding<TweenPosition>()
      .Summary("tweens the position from `from` to `to` (world position with worldSpace)")
      .Property<&From, &SetFrom>("from")
      .Doc("the start position")
      .Property<&To, &SetTo>("to")
      .Doc("the end position")
      .Property<&TweenPosition::worldSpace, &TweenPosition::SetworldSpace>("worldSpace")
      .Doc("whether the tween moves the world position instead of the local one")
      .Property<&ValueOf, &SetValueOf>("value")
      .Doc("the current position (world position with worldSpace, else local)")
      .Property<&TweenPosition::position, &TweenPosition::Setposition>("position")
      .Doc("the current position, as value")
      .Method<&ToStart>("SetCurrentValueToStart")
      .Doc("sets the current value to `from`")
      .Method<&ToEnd>("SetCurrentValueToEnd")
      .Doc("sets the current value to `to`")
      .Static<&Begin>("Begin")
      .Doc("the first group-0 position tween on `go`, running from the current position to `pos`", {"go", "duration", "pos"})
      .Static<&BeginIn>("Begin")
      .Doc("as Begin(go, duration, pos), in world space when `worldSpace` is true", {"go", "duration", "pos", "worldSpace"});
}
