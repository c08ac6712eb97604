/*
 * Holds handles to the toggles that have joined and switches the others off when one comes on.
 * Toggles add and remove themselves through Register and Unregister. Loops that can run listeners
 * walk a copy of the list, since a listener may enable, disable or move a toggle and so change the
 * list under the loop.
 */
#include "platform/ui/ToggleGroup.h"

#include <algorithm>

#include "platform/core/TypeRegistry.h"
#include "platform/ui/Toggle.h"

const TypeInfo& ToggleGroup::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<ToggleGroup, Component>("ToggleGroup")
                                    .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff_)
                                    .Method("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff)
                                    .Done();
  return type;
}

void ToggleGroup::Register(Toggle& toggle) {
  for (const auto& h : toggles_) {
    if (h.get() == &toggle) return;
  }
  toggles_.emplace_back(&toggle);
}

void ToggleGroup::Unregister(const Toggle& toggle) {
  // Handles whose toggle is gone are dropped in the same pass.
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                [&](const Handle<Toggle>& h) { return !h || h.get() == &toggle; }),
                 toggles_.end());
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (const auto& h : toggles_) {
    Toggle* t = h.get();
    if (t != nullptr && t->IsActive() && t->isOn_) on.push_back(t);
  }
  return on;
}

void ToggleGroup::NotifyToggleOn(const Toggle& toggle, bool sendCallback) {
  const std::vector<Handle<Toggle>> snapshot = toggles_;
  for (const auto& h : snapshot) {
    Toggle* t = h.get();
    if (t == nullptr || t == &toggle || !t->isOn_) continue;
    // Written directly, without the last-one-on check in Set: with A on and B just turned on, the
    // loop skips B and turns A off.
    t->isOn_ = false;
    t->UpdateGraphic();
    if (sendCallback) t->onValueChanged_.Invoke(false);
  }
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  const bool old = allowSwitchOff_;
  // In a strict group Set would refuse to turn off the last toggle that is on, so switching off is
  // allowed for the length of the loop.
  allowSwitchOff_ = true;
  const std::vector<Handle<Toggle>> snapshot = toggles_;
  for (const auto& h : snapshot) {
    if (Toggle* t = h.get()) t->Set(false, sendCallback);
  }
  allowSwitchOff_ = old;
}
