#pragma once
#include <cstdint>

#include "platform/core/Value.h"
#include "platform/ui/Dropdown.h"

// A dropdown whose value change also carries the dropdown and a parameter of the script code's
// choosing. It listens to its own onValueChanged (a run-time listener added at construction).
class DropdownWithParams : public Dropdown {
  SHELL_OBJECT_TYPE(DropdownWithParams)

 public:
  // (option index, this dropdown, param)
  using DropdownEventWithParams = UIEvent<std::int32_t, DropdownWithParams*, Value>;

  DropdownWithParams();

  Value param;
  DropdownEventWithParams onValueChangedWithParams;
  // The event by accessor, as script event bindings take it.
  DropdownEventWithParams& OnValueChangedWithParams() { return onValueChangedWithParams; }

  void Listener(std::int32_t index);
};
