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
  // Registers the three event types that the onValueChanged, onEndEdit and onSubmit properties
  // below return.
  BindScriptEvent<InputChange>();
  BindScriptEvent<InputEndEdit>();
  BindScriptEvent<InputSubmit>();
  // The text component is read as a property but changed through a method, and the placeholder can
  // be set but not read back. The event properties have no setter, so script works with the
  // existing events and cannot replace them.
  ScriptBinding<InputField>()
      .Summary("a one-line text entry")
      .Property<&TextOf, &InputField::SetText>("text")
      .Method<&InputField::SetTextWithoutNotify>("SetTextWithoutNotify")
      .Property<&InputField::characterLimit, &InputField::SetCharacterLimit>("characterLimit")
      .Property<&InputField::readOnly, &InputField::SetReadOnly>("readOnly")
      .Property<&InputField::textComponent>("textComponent")
      .Method<&SetTextComponent>("SetTextComponent")
      .Method<&SetPlaceholder>("SetPlaceholder")
      .Property<&InputField::isFocused>("isFocused")
      .Method<&InputField::ActivateInputField>("ActivateInputField")
      .Method<&InputField::DeactivateInputField>("DeactivateInputField")
      .Property<&InputField::caretPosition, &InputField::SetCaretPosition>("caretPosition")
      .Property<&EventOf<InputChange, InputField>>("onValueChanged")
      .Property<&EventOf<InputEndEdit, InputField>>("onEndEdit")
      .Property<&EventOf<InputSubmit, InputField>>("onSubmit");
}
