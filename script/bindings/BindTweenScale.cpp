// TweenScale: tweens the local scale.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"
#include "ui/TweenScale.h"

namespace {
// The returned tween is the one in use on `go`, so a script can go on to set its easing or finish
// callbacks.
TweenScale* BeginTo(SceneObject* go, float duration, Vector3 target) { return TweenScale::Begin(go, duration, target); }
// The tween's ends and value, as the members of its own class.
Vector3 From(const TweenScale& t) { return t.from(); }
// Changes only the start of the run; ToStart is the call that puts the object itself there.
void SetFrom(TweenScale& t, Vector3 v) { t.Setfrom(v); }
Vector3 To(const TweenScale& t) { return t.to(); }
void SetTo(TweenScale& t, Vector3 v) { t.Setto(v); }
// Hands out a copy: changing a component of it leaves the object alone until the whole vector is
// assigned back to `value`.
auto ValueOf(TweenScale& t) { return t.value(); }
// Follows the return type of value(), so the pair registered as `value` reads and writes the same
// type.
void SetValueOf(TweenScale& t, decltype(t.value()) v) { t.SetValue(v); }
void ToStart(TweenScale& t) { t.SetCurrentValueToStart(); }
void ToEnd(TweenScale& t) { t.SetCurrentValueToEnd(); }
}  // namespace

// `value` and `scale` are two script names for the same current scale, so a change to how one
// behaves has to be made to the other as well.
void BindTweenScale() {
  ScriptBinding<TweenScale>()
      .Summary("tweens the local scale from `from` to `to`")
      .Property<&From, &SetFrom>("from")
      .Doc("the start local scale")
      .Property<&To, &SetTo>("to")
      .Doc("the end local scale")
      .Property<&ValueOf, &SetValueOf>("value")
      .Doc("the current local scale")
      .Property<&TweenScale::scale, &TweenScale::Setscale>("scale")
      .Doc("the current local scale, as value")
      .Method<&ToStart>("SetCurrentValueToStart")
      .Doc("sets the current value to `from`")
      .Method<&ToEnd>("SetCurrentValueToEnd")
      .Doc("sets the current value to `to`")
      .Static<&BeginTo>("Begin")
      .Doc("the first group-0 scale tween on `go`, running from the current scale to `target`", {"go", "duration", "target"});
}
