#pragma once
#include "platform/core/Handle.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

class ToggleGroup;

// An on/off control. A left click or a submit flips isOn while it is active and interactable;
// onValueChanged fires with the new state whenever the state changes. The check graphic is shown
// (alpha 1) while on and hidden (alpha 0) while off. In a group, turning one on turns the others
// off, and the last one on cannot be turned off unless the group allows switching off.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  SHELL_OBJECT_TYPE(Toggle)

 public:
  Toggle() : onValueChanged_(this) {}

  bool isOn() const { return isOn_; }
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value);
  Graphic* graphic() const { return graphic_.get(); }
  void SetGraphic(Graphic* graphic);
  ToggleGroup* group() const { return group_.get(); }
  // Leaves the old group and joins the new one (nullptr: none).
  void SetGroup(ToggleGroup* group);

  UIEvent<bool>& onValueChanged() { return onValueChanged_; }

  void HandlePointerClick(PointerEventData& eventData) override;
  void HandleSubmit(BaseEventData& eventData) override;

 protected:
  void Enabled() override;
  void Disabled() override;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool notify);
  void InternalToggle();
  void UpdateGraphic();

  bool isOn_ = false;
  Handle<Graphic> graphic_;
  Handle<ToggleGroup> group_;
  UIEvent<bool> onValueChanged_;
};
