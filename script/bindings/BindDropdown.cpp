// The option list control and its parameterised form, for script code: onValueChanged passes the
// option index, onValueChangedWithParams the index, the dropdown and its param.
#include <string>
#include <vector>

#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "platform/ui/Dropdown.h"
#include "script/bindings/Bindings.h"
#include "ui/DropdownWithParams.h"

using DropdownChange = ScriptEventRef<Dropdown, &Dropdown::onValueChanged>;
SHELL_SCRIPT_VALUE_TYPE(DropdownChange, "DropdownEvent");
using DropdownChangeWithParams = ScriptEventRef<DropdownWithParams, &DropdownWithParams::OnValueChangedWithParams>;
SHELL_SCRIPT_VALUE_TYPE(DropdownChangeWithParams, "DropdownWithParamsEvent");

namespace {
// Builds a new list of the texts in option order, so changing the result leaves the dropdown's
// options as they are. With no options the list is empty.
std::vector<std::string> OptionTexts(const Dropdown& d) {
  std::vector<std::string> texts;
  for (const DropdownOption& o : d.options()) texts.push_back(o.text);
  return texts;
}
// Takes plain strings, so script code can add many options in one call without building option
// objects.
void AddOptions(Dropdown& d, const std::vector<std::string>& texts) { d.AddOptions(texts); }
// This setter and the two after it pass the pointer on unchanged; the dropdown decides what to do
// with it.
void SetTemplate(Dropdown& d, RectTransform* t) { d.SetTemplate(t); }
void SetCaptionText(Dropdown& d, Text* t) { d.SetCaptionText(t); }
void SetItemText(Dropdown& d, Text* t) { d.SetItemText(t); }
// The reference holds a handle to the dropdown, so listeners added through it go to that control's
// own event and not to a copy.
DropdownChange OnValueChanged(Dropdown& d) { return DropdownChange{Handle<Dropdown>(&d)}; }
// Works like OnValueChanged but needs the derived type, because the event with the index, dropdown
// and param is a member of DropdownWithParams.
DropdownChangeWithParams OnValueChangedWithParams(DropdownWithParams& d) {
  return DropdownChangeWithParams{Handle<DropdownWithParams>(&d)};
}
Value Param(const DropdownWithParams& d) { return d.param; }
// Only stores the value; setting param doesn't raise either change event.
void SetParam(DropdownWithParams& d, const Value& v) { d.param = v; }
}  // namespace

void BindDropdown() {
  // The two event types have different listener arguments, so each gets a binding of its own.
  BindScriptEvent<DropdownChange>();
  BindScriptEvent<DropdownChangeWithParams>();
  // Reads of value come straight from the dropdown and writes go through SetValue;
  // SetValueWithoutNotify is bound beside it as a separate method.
  ScriptBinding<Dropdown>()
      .Summary("a control that shows one of its options and opens a list to choose another")
      .Property<&Dropdown::value, &Dropdown::SetValue>("value")
      .Method<&Dropdown::SetValueWithoutNotify>("SetValueWithoutNotify")
      .Method<&Dropdown::RefreshShownValue>("RefreshShownValue")
      .Method<&Dropdown::AddOption>("AddOption")
      .Method<&AddOptions>("AddOptions")
      .Method<&Dropdown::ClearOptions>("ClearOptions")
      .Method<&OptionTexts>("OptionTexts")
      .Method<&SetTemplate>("SetTemplate")
      .Method<&SetCaptionText>("SetCaptionText")
      .Method<&SetItemText>("SetItemText")
      .Method<&Dropdown::Show>("Show")
      .Method<&Dropdown::Hide>("Hide")
      .Property<&OnValueChanged>("onValueChanged");
  // Adds just the members that the parameterised form brings, param and its own event; the shared
  // option and list methods are bound on Dropdown above.
  ScriptBinding<DropdownWithParams>()
      .Summary("a dropdown that passes its index, itself and param on every change")
      .Property<&Param, &SetParam>("param")
      .Property<&OnValueChangedWithParams>("onValueChangedWithParams");
}
