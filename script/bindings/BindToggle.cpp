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
SHELL_SCRIPT_VALUE_TYPE(ToggleChange, "ToggleEvent");
SHELL_SCRIPT_VALUE_TYPE(ParamsChange, "ToggleEventWithParams");
SHELL_SCRIPT_VALUE_TYPE(ParamsLongPress, "ToggleLongPressEvent");

namespace {
template <class E, class O>
E EventOf(O& owner) {
  return E{Handle<O>(&owner)};
}
void SetIsOn(Toggle& t, bool v) { t.SetIsOn(v); }
void SetGraphic(Toggle& t, Graphic* g) { t.SetGraphic(g); }
void SetGroup(Toggle& t, ToggleGroup* g) { t.SetGroup(g); }
std::vector<Toggle*> ActiveToggles(const ToggleGroup& g) { return g.ActiveToggles(); }
void AllOff(ToggleGroup& g) { g.SetAllTogglesOff(true); }
Value ToggleParam(const ToggleWithParams& t) { return t.param; }
void SetToggleParam(ToggleWithParams& t, const Value& v) { t.param = v; }
}  // namespace

void BindToggle() {
  BindScriptEvent<ToggleChange>();
  BindScriptEvent<ParamsLongPress>();
  BindScriptEvent<ParamsChange>();
  ScriptBinding<Toggle>()
      .Summary("an on/off control")
      .Property<&Toggle::isOn, &SetIsOn>("isOn")
      .Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
      .Method<&SetGraphic>("SetGraphic")
      .Method<&SetGroup>("SetGroup")
      .Property<&EventOf<ToggleChange, Toggle>>("onValueChanged");
  ScriptBinding<ToggleGroup>()
      .Summary("keeps at most one of its toggles on")
      .Property<&ToggleGroup::allowSwitchOff, &ToggleGroup::SetAllowSwitchOff>("allowSwitchOff")
      .Method<&ActiveToggles>("ActiveToggles")
      .Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
      .Method<&AllOff>("SetAllTogglesOff");
  ScriptBinding<ToggleWithParams>()
      .Summary("a toggle that passes its state, object and param, with a long press")
      .Property<&ToggleParam, &SetToggleParam>("param")
      .Property<&EventOf<ParamsChange, ToggleWithParams>>("onValueChangedWithParams")
      .Property<&EventOf<ParamsLongPress, ToggleWithParams>>("OnLongPress");
}
