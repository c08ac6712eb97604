/*
 * Turns left clicks and submit events into one press path that fires onClick_ if the button is
 * active and interactable. A submit also shows the pressed look for fadeDuration: HandleSubmit
 * starts the timer, and Tick counts it down in unscaled time and then restores the current state.
 */
#include "platform/ui/Button.h"

#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& Button::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Button, Selectable>("Button")
                                    .Field("onClick", &Button::onClick_)
                                    .Method("Press", &Button::Press)
                                    .Done();
  return type;
}

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  onClick_.Invoke();
}

void Button::HandlePointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  Press();
}

void Button::HandleSubmit(BaseEventData&) {
  if (!IsActive() || !IsInteractable()) return;
  Press();
  // The listener may have turned the button off.
  if (!IsActive() || !IsInteractable()) return;
  DoStateTransition(SelectionState::Pressed, false);
  flashRemaining_ = colors().fadeDuration;
  // With a fadeDuration of 0, Tick returns early and would leave the pressed look, so it is
  // restored here.
  if (flashRemaining_ <= 0) DoStateTransition(currentSelectionState(), false);
}

void Button::Tick() {
  if (flashRemaining_ <= 0) return;
  flashRemaining_ -= Time::UnscaledDelta();
  if (flashRemaining_ <= 0) DoStateTransition(currentSelectionState(), false);
}

void Button::Disabled() {
  // Stops a running flash, so a later Tick does not change the look.
  flashRemaining_ = 0;
  Selectable::Disabled();
}
