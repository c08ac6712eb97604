// On/off controls for script code: the toggle, its group and the parameterised toggle.
#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "script/bindings/Bindings.h"
#include "ui/ToggleWithParams.h"

using ToggleChange = ScriptEventRef<Toggle, &Toggle::onValueChanged>;
using ParamsLongPress = ScriptEventRef<ToggleWithParams, &ToggleWithParams::OnLongPress>;
using ParamsChange = ScriptEventRef<ToggleWithParams, &ToggleWithParams::OnValueChangedWithParams>;
// As macro arguments the event types need their aliases, since a comma inside the angle brackets
// would split the argument.
SHELL_SCRIPT_VALUE_TYPE(ToggleChange, "ToggleEvent");
SHELL_SCRIPT_VALUE_TYPE(ParamsChange, "ToggleEventWithParams");
SHELL_SCRIPT_VALUE_TYPE(ParamsLongPress, "ToggleLongPressEvent");

namespace {
// E can't be deduced from the call, so the properties below name both arguments in full to get the
// address of one function.
template <class E, class O>
E EventOf(O& owner) {
  // Only a handle to the owner is stored; which of its events is meant is fixed by the member
  // pointer inside E.
  return E{Handle<O>(&owner)};
}
void SetIsOn(Toggle& t, bool v) { t.SetIsOn(v); }
void SetGraphic(Toggle& t, Graphic* g) { t.SetGraphic(g); }
void SetGroup(Toggle& t, ToggleGroup* g) { t.SetGroup(g); }
std::vector<Toggle*> ActiveToggles(const ToggleGroup& g) { return g.ActiveToggles(); }
// The argument true asks for notification. It is fixed here, so scripts have no silent way to
// clear a whole group.
void AllOff(ToggleGroup& g) { g.SetAllTogglesOff(true); }
Value ToggleParam(const ToggleWithParams& t) { return t.param; }
// Writes the member directly and raises no event; listeners see the new value the next time the
// toggle reports a change.
void SetToggleParam(ToggleWithParams& t, const Value& v) { t.param = v; }
}  // namespace

void BindToggle() {
  BindScriptEvent<ToggleChange>();
  BindScriptEvent<ParamsLongPress>();
  BindScriptEvent<ParamsChange>();
  // A script that mirrors outside state into a toggle can use SetIsOnWithoutNotify, as writing
  // isOn would call its own listeners.
  ScriptBinding<Toggle>()
      .Summary("an on/off control")
      .Property<&Toggle::isOn, &SetIsOn>("isOn")
      .Doc("whether the toggle is on; setting it notifies; the last toggle on in a strict group stays on")
      .Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
      .Doc("turns the toggle on or off without notifying onValueChanged", {"value"})
      .Method<&SetGraphic>("SetGraphic")
      .Doc("sets the graphic shown while the toggle is on", {"graphic"})
      .Method<&SetGroup>("SetGroup")
      .Doc("moves the toggle into `group` (nil: no group)", {"group"})
      .Property<&EventOf<ToggleChange, Toggle>>("onValueChanged")
      .Doc("the event invoked with the new state when it changes");
  // With A on, switching B on turns A off. Switching B off then leaves none on if allowSwitchOff
  // is true; if it is false, B stays on.
  ScriptBinding<ToggleGroup>()
      .Summary("keeps at most one of its toggles on")
      .Property<&ToggleGroup::allowSwitchOff, &ToggleGroup::SetAllowSwitchOff>("allowSwitchOff")
      .Doc("whether the toggle that is on may be switched off, leaving none on")
      .Method<&ActiveToggles>("ActiveToggles")
      .Doc("the registered toggles that are active, enabled and on")
      .Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
      .Doc("whether any of its toggles is on")
      .Method<&AllOff>("SetAllTogglesOff")
      .Doc("turns every toggle of the group off, notifying each");
  // Letter case matters in script names: the C++ member OnValueChangedWithParams is exposed with a
  // small first letter, while OnLongPress keeps its capital.
  ScriptBinding<ToggleWithParams>()
      .Summary("a toggle that passes its state, object and param, with a long press")
      .Property<&ToggleParam, &SetToggleParam>("param")
      .Doc("the value passed to onValueChangedWithParams listeners")
      .Property<&EventOf<ParamsChange, ToggleWithParams>>("onValueChangedWithParams")
      .Doc("the event invoked with the new state, the toggle's object and param")
      .Property<&EventOf<ParamsLongPress, ToggleWithParams>>("OnLongPress")
      .Doc("the event raised once when the pointer is held down on the toggle for a second");
}
