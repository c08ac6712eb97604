/*
 * Forwards a toggle's value changes with extra arguments and turns a held pointer into a
 * long-press event. Pointer-down records the start and launches a routine, the physics steps
 * measure the press, and the routine's one delayed check reads their result. These parts talk only
 * through the press flags and the start time.
 */
#include "ui/ToggleWithParams.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "ui/UIClickSound.h"

const TypeInfo& ToggleWithParams::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<ToggleWithParams, Toggle>("ToggleWithParams")
                                    .Field("param", &ToggleWithParams::param)
                                    .Field("onValueChangedWithParams", &ToggleWithParams::onValueChangedWithParams)
                                    .Done();
  return type;
}

ToggleWithParams::ToggleWithParams() : onValueChangedWithParams(this) {
  onValueChanged().AddListener(Delegate<void(bool)>::Bind(this, &ToggleWithParams::Listener));
}

ToggleWithParams::ToggleLongPressEvent& ToggleWithParams::OnLongPress() {
  if (!_onLongPress) _onLongPress = std::make_unique<ToggleLongPressEvent>(this);
  return *_onLongPress;
}

void ToggleWithParams::SetOnLongPress(ToggleLongPressEvent value) {
  _onLongPress = std::make_unique<ToggleLongPressEvent>(std::move(value));
  // The event handed in may have been built for another owner, so the owner is set again after the
  // move.
  _onLongPress->SetOwner(this);
}

void ToggleWithParams::Listener(bool isOn) { onValueChangedWithParams.Invoke(isOn, &sceneObject(), param); }

void ToggleWithParams::HandlePointerClick(PointerEventData& eventData) {
  Toggle::HandlePointerClick(eventData);
  UIClickSound::Play();
}

void ToggleWithParams::HandlePointerDown(PointerEventData& eventData) {
  Toggle::HandlePointerDown(eventData);
  curPointDownTime_ = static_cast<float>(Time::GameTime());
  isStartPress_ = true;
  // Clearing the flag keeps an earlier press from counting. With presses at 10.0 and 10.5, the
  // check at 11.0 finds only 0.5 s held and does nothing; the one at 11.5 can fire.
  isLongPress_ = false;
  StartRoutine(InvokePressedLater());
}

void ToggleWithParams::HandlePointerUp(PointerEventData& eventData) {
  Toggle::HandlePointerUp(eventData);
  isStartPress_ = false;
}

void ToggleWithParams::FixedTick() {
  // After pointer-up the flag keeps its last value until the next pointer-down, which is why
  // InvokePressed also tests the selection state.
  if (isStartPress_) isLongPress_ = static_cast<float>(Time::GameTime()) > curPointDownTime_ + LONG_PRESS_THRESHOLD;
}

Routine ToggleWithParams::InvokePressedLater() {
  co_await WaitSeconds{LONG_PRESS_DELAY};
  InvokePressed();
}

void ToggleWithParams::InvokePressed() {
  if (currentSelectionState() == SelectionState::Pressed && isLongPress_) Press();
}

void ToggleWithParams::Press() { OnLongPress().Invoke(&sceneObject(), param); }
