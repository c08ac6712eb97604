// The text entry for script code.
#include "platform/script/Bind.h"
#include "platform/script/ScriptEvents.h"
#include "platform/ui/InputField.h"
#include "script/bindings/Bindings.h"

using InputChange = ScriptEventRef<InputField, &InputField::onValueChanged>;
using InputEndEdit = ScriptEventRef<InputField, &InputField::onEndEdit>;
using InputSubmit = ScriptEventRef<InputField, &InputField::onSubmit>;
SHELL_SCRIPT_VALUE_TYPE(InputChange, "InputFieldChangeEvent");
SHELL_SCRIPT_VALUE_TYPE(InputEndEdit, "InputFieldEndEditEvent");
SHELL_SCRIPT_VALUE_TYPE(InputSubmit, "InputFieldSubmitEvent");

namespace {
template <class E, class O>
E EventOf(O& owner) {
  return E{Handle<O>(&owner)};
}
}  // namespace

void BindInputField() {
  BindScriptEvent<InputChange>();
  BindScriptEvent<InputEndEdit>();
  BindScriptEvent<InputSubmit>();
  ScriptBinding<InputField>()
      .Summary("a one-line text entry")
      .Property<&EventOf<InputChange, InputField>>("onValueChanged")
      .Property<&EventOf<InputEndEdit, InputField>>("onEndEdit")
      .Property<&EventOf<InputSubmit, InputField>>("onSubmit");
}
