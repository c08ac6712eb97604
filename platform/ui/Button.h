#pragma once
#include "platform/ui/Selectable.h"
#include "platform/ui/UIAction.h"
#include "platform/ui/UIEvent.h"

// A control that fires onClick on a left click released over it and on submit, while it is
// active and interactable. A submit also flashes the pressed colour for one fade duration.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  SHELL_OBJECT_TYPE(Button)

 public:
  Button() : onClick_(this) {}

  // Listeners take no arguments (UIAction).
  UIEvent<>& onClick() { return onClick_; }
  // Fires onClick as a click would, unless inactive or not interactable.
  void Press();

  void HandlePointerClick(PointerEventData& eventData) override;
  void HandleSubmit(BaseEventData& eventData) override;

 protected:
  void Tick() override;
  void Disabled() override;

 private:
  UIEvent<> onClick_;
  float flashRemaining_ = 0;
};
