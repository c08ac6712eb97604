// The parameterised button for script code: onClick listeners get the button's object and param.
#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "script/bindings/Bindings.h"
#include "ui/ButtonWithParams.h"

using ParamsClick = ScriptEventRef<ButtonWithParams, &ButtonWithParams::onClick>;
// Exposes the parameterised button: script code sets param, adds listeners through onClick, and
// may click by calling Press.
SHELL_SCRIPT_VALUE_TYPE(ParamsClick, "ButtonWithParamsClickedEvent");

namespace {
// Each read makes a new event reference that names the button by handle, not by raw pointer.
ParamsClick OnClick(ButtonWithParams& b) { return ParamsClick{Handle<ButtonWithParams>(&b)}; }
Value ButtonParam(const ButtonWithParams& b) { return b.param; }
void SetButtonParam(ButtonWithParams& b, const Value& v) { b.param = v; }
}  // namespace

void BindButtonWithParams() {
  // The event type needs a binding of its own, since onClick returns a value of that type.
  BindScriptEvent<ParamsClick>();
  ScriptBinding<ButtonWithParams>()
      .Summary("a button whose click passes its object and param to onClick")
      .Property<&ButtonParam, &SetButtonParam>("param")
      .Doc("the value passed to onClick listeners with the button's object")
      .Method<&ButtonWithParams::Press>("Press")
      .Doc("clicks the button when active and interactable: plays the click sound, invokes onClick")
      .Property<&OnClick>("onClick")
      .Doc("the click event; listeners get the button's scene object and param");
}
