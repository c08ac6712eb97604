// TweenScale: tweens the local scale.
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/Bindings.h"
#include "ui/TweenScale.h"

void BindTweenScale() {
  // There is no world-space switch as on TweenPosition, because only the local scale is tweened.
  // Writing from or to changes just the field, while value and scale go through setters.
  ScriptBinding<TweenScale>()
      .Summary("tweens the local scale from `from` to `to`")
      .Field<&TweenScale::from>("from")
      .Field<&TweenScale::to>("to")
      .Property<&TweenScale::value, &TweenScale::SetValue>("value")
      .Property<&TweenScale::scale, &TweenScale::Setscale>("scale")
      .Method<&TweenScale::SetCurrentValueToStart>("SetCurrentValueToStart")
      .Method<&TweenScale::SetCurrentValueToEnd>("SetCurrentValueToEnd")
      .Static<&TweenScale::Begin>("Begin");
}
