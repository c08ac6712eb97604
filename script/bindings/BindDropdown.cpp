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
  BindScriptEvent<DropdownChange>();
  BindScriptEvent<DropdownChangeWithParams>();
  ScriptBinding<Dropdown>()
      .Summary("a control that shows one of its options and opens a list to choose another")
      .Property<&Dropdown::value, &Dropdown::SetValue>("value")
      .Doc("the index of the option shown; setting it clamps to the options and notifies onValueChanged")
      .Method<&Dropdown::SetValueWithoutNotify>("SetValueWithoutNotify")
      .Doc("shows the option at `value` (clamped) without notifying onValueChanged", {"value"})
      .Method<&Dropdown::RefreshShownValue>("RefreshShownValue")
      .Doc("shows the current option in the caption")
      .Method<&Dropdown::AddOption>("AddOption")
      .Doc("adds an option with the text `text`", {"text"})
      .Method<&AddOptions>("AddOptions")
      .Doc("adds an option for each of `texts`", {"texts"})
      .Method<&Dropdown::ClearOptions>("ClearOptions")
      .Doc("removes every option")
      .Method<&OptionTexts>("OptionTexts")
      .Doc("the texts of the options, in order")
      .Method<&SetTemplate>("SetTemplate")
      .Doc("sets the rect cloned to show the list", {"rect"})
      .Method<&SetCaptionText>("SetCaptionText")
      .Doc("sets the label that shows the current option", {"text"})
      .Method<&SetItemText>("SetItemText")
      .Doc("sets the label of the list item that shows each option's text", {"text"})
      .Method<&Dropdown::Show>("Show")
      .Doc("opens the list; nothing when inactive, not interactable or already open")
      .Method<&Dropdown::Hide>("Hide")
      .Doc("closes the list")
      .Property<&OnValueChanged>("onValueChanged")
      .Doc("the event invoked with the new option index when it changes");
  ScriptBinding<DropdownWithParams>()
      .Summary("a dropdown that passes its index, itself and param on every change")
      .Property<&Param, &SetParam>("param")
      .Doc("the value passed to onValueChangedWithParams listeners")
      .Property<&OnValueChangedWithParams>("onValueChangedWithParams")
      .Doc("the event invoked with the new index, the dropdown and its param");
}
