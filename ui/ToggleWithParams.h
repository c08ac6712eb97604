#pragma once
#include <memory>

#include "platform/core/Routine.h"
#include "platform/core/Value.h"
#include "platform/ui/Toggle.h"

// A toggle whose value change also carries its scene object and a parameter of the script
// code's choosing, that asks for the click sound on every click (any button), and that raises
// OnLongPress once when the pointer is held down on it for a second of game time.
//
// Long press: a pointer-down notes the game time and schedules InvokePressed one second of game
// time later; each physics step while the press lasts marks it long once 0.9 s have passed. The
// scheduled call raises OnLongPress if the toggle is still pressed and the press is long. Both
// clocks are game time, so a slowed or paused clock stretches the delay.
class ToggleWithParams : public Toggle {
  SHELL_OBJECT_TYPE(ToggleWithParams)

 public:
  // (on-state, the toggle's scene object, param)
  using ToggleEventWithParams = UIEvent<bool, SceneObject*, Value>;
  // (the toggle's scene object, param)
  using ToggleLongPressEvent = UIEvent<SceneObject*, Value>;

  static constexpr float LONG_PRESS_DELAY = 1.0f;      // seconds of game time until the check
  static constexpr float LONG_PRESS_THRESHOLD = 0.9f;  // seconds of game time that make a press long

  ToggleWithParams();

  Value param;
  ToggleEventWithParams onValueChangedWithParams;
  ToggleEventWithParams& OnValueChangedWithParams() { return onValueChangedWithParams; }

  // Created on first read, so it is never missing.
  ToggleLongPressEvent& OnLongPress();
  void SetOnLongPress(ToggleLongPressEvent value);

  void Listener(bool isOn);
  // Raises OnLongPress.
  void Press();
  void InvokePressed();

  void HandlePointerClick(PointerEventData& eventData) override;
  void HandlePointerDown(PointerEventData& eventData) override;
  void HandlePointerUp(PointerEventData& eventData) override;

  bool isLongPress() const { return isLongPress_; }

 protected:
  void FixedTick() override;

 private:
  Routine InvokePressedLater();

  std::unique_ptr<ToggleLongPressEvent> _onLongPress;
  bool isStartPress_ = false;
  bool isLongPress_ = false;
  float curPointDownTime_ = 0;  // game time of the last pointer-down
};
