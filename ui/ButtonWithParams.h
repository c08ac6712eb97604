#pragma once
#include "platform/core/Routine.h"
#include "platform/core/Value.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

// A button whose click carries its scene object and a parameter of the script code's choosing,
// and asks for the click sound. Left clicks and submits press it while it is active and
// interactable; a submit also shows the pressed look for one colour fade duration (unscaled
// time), ended by the OnFinishSubmit routine.
class ButtonWithParams : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  SHELL_OBJECT_TYPE(ButtonWithParams)

 public:
  // (the button's scene object, param)
  using ButtonClickedEvent = UIEvent<SceneObject*, Value>;

  ButtonWithParams() : m_OnClick(this) {}

  ButtonClickedEvent& onClick() { return m_OnClick; }
  // Replaces the event (its designer and run-time listeners).
  void SetOnClick(ButtonClickedEvent value);

  // Passed on every click.
  Value param;

  // The click: nothing unless active and interactable; else the click sound, then onClick.
  void Press();

  void HandlePointerClick(PointerEventData& eventData) override;
  void HandleSubmit(BaseEventData& eventData) override;

 private:
  Routine OnFinishSubmit();

  ButtonClickedEvent m_OnClick;
};
