#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class Toggle;

// Makes its active toggles exclusive: at most one is on. With allowSwitchOff false a click on
// the toggle that is on leaves it on.
class ToggleGroup : public Component {
  SHELL_OBJECT_TYPE(ToggleGroup)

 public:
  bool allowSwitchOff() const { return allowSwitchOff_; }
  void SetAllowSwitchOff(bool value) { allowSwitchOff_ = value; }

  // Registered toggles that are active, enabled and on.
  std::vector<Toggle*> ActiveToggles() const;
  bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
  void SetAllTogglesOff(bool sendCallback = true);

 private:
  friend class Toggle;
  void Register(Toggle& toggle);
  void Unregister(const Toggle& toggle);
  // A member turned on: the others go off.
  void NotifyToggleOn(const Toggle& toggle, bool sendCallback);

  bool allowSwitchOff_ = false;
  std::vector<Handle<Toggle>> toggles_;
};
