/*
 * Re-sends each value change of the dropdown through a second event that adds the dropdown itself
 * and param.
 */
#include "ui/DropdownWithParams.h"

#include "platform/core/TypeRegistry.h"

const TypeInfo& DropdownWithParams::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<DropdownWithParams, Dropdown>("DropdownWithParams")
                                    .Field("param", &DropdownWithParams::param)
                                    .Field("onValueChangedWithParams", &DropdownWithParams::onValueChangedWithParams)
                                    .Done();
  return type;
}

DropdownWithParams::DropdownWithParams() : onValueChangedWithParams(this) {
  onValueChanged().AddListener(Delegate<void(int)>::Bind(this, &DropdownWithParams::Listener));
}

// param is read when the change happens, so listeners get its current value, not the one set when
// they were added.
void DropdownWithParams::Listener(std::int32_t index) { onValueChangedWithParams.Invoke(index, this, param); }
