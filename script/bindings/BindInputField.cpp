// The text entry for script code.
#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "script/bindings/Bindings.h"

using InputChange = ScriptEventRef<InputField, &InputField::onValueChanged>;
using InputEndEdit = ScriptEventRef<InputField, &InputField::onEndEdit>;
using InputSubmit = ScriptEventRef<InputField, &InputField::onSubmit>;
// Each event is a C++ type of its own, because the member pointer is part of ScriptEventRef's
// type. That is why each needs its own script name.
SHELL_SCRIPT_VALUE_TYPE(InputChange, "InputFieldChangeEvent");
SHELL_SCRIPT_VALUE_TYPE(InputEndEdit, "InputFieldEndEditEvent");
SHELL_SCRIPT_VALUE_TYPE(InputSubmit, "InputFieldSubmitEvent");

namespace {
// Builds a reference to one of the owner's events on each read. It stores a handle to the owner,
// not the event's address; which event is meant is fixed by the member pointer inside E.
template <class E, class O>
E EventOf(O& owner) {
  return E{Handle<O>(&owner)};
}
std::string TextOf(const InputField& f) { return f.text(); }
void SetTextComponent(InputField& f, Text* t) { f.SetTextComponent(t); }
void SetPlaceholder(InputField& f, Graphic* g) { f.SetPlaceholder(g); }
}  // namespace

void BindInputField() {
  BindScriptEvent<InputChange>();
  BindScriptEvent<InputEndEdit>();
  BindScriptEvent<InputSubmit>();
  ScriptBinding<InputField>()
      .Summary("a one-line text entry")
      .Property<&TextOf, &InputField::SetText>("text")
      .Doc("the text entered; setting it cuts it to characterLimit and notifies onValueChanged")
      .Method<&InputField::SetTextWithoutNotify>("SetTextWithoutNotify")
      .Doc("sets the text (cut to characterLimit) without notifying onValueChanged", {"value"})
      .Property<&InputField::characterLimit, &InputField::SetCharacterLimit>("characterLimit")
      .Doc("the most characters the text may have (0: no limit); a lower limit cuts the text")
      .Property<&InputField::readOnly, &InputField::SetReadOnly>("readOnly")
      .Doc("whether typing is refused")
      .Property<&InputField::textComponent>("textComponent")
      .Doc("the label that shows the text")
      .Method<&SetTextComponent>("SetTextComponent")
      .Doc("sets the label that shows the text", {"text"})
      .Method<&SetPlaceholder>("SetPlaceholder")
      .Doc("sets the graphic shown while the text is empty", {"graphic"})
      .Property<&InputField::isFocused>("isFocused")
      .Doc("whether the field is being edited")
      .Method<&InputField::ActivateInputField>("ActivateInputField")
      .Doc("starts editing with the caret at the end, when active and interactable")
      .Method<&InputField::DeactivateInputField>("DeactivateInputField")
      .Doc("ends editing (onEndEdit when it was editing)")
      .Property<&InputField::caretPosition, &InputField::SetCaretPosition>("caretPosition")
      .Doc("the caret's index in the text in UTF-16 units; set values are clamped to the text")
      .Property<&EventOf<InputChange, InputField>>("onValueChanged")
      .Doc("the event invoked with the text whenever it changes")
      .Property<&EventOf<InputEndEdit, InputField>>("onEndEdit")
      .Doc("the event invoked with the text when editing ends")
      .Property<&EventOf<InputSubmit, InputField>>("onSubmit")
      .Doc("the event invoked with the text when it is submitted while editing");
}
