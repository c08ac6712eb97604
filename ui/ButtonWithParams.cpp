/*
 * Turns left clicks and submit events into one press that carries the button's scene object and
 * param. Both paths go through Press, which tests the button's state, plays the sound and then
 * invokes the event, so script code calling Press meets the same test.
 */
#include "ui/ButtonWithParams.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "ui/UIClickSound.h"

const TypeInfo& ButtonWithParams::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<ButtonWithParams, Selectable>("ButtonWithParams")
                                    .Field("m_OnClick", &ButtonWithParams::m_OnClick)
                                    .Field("param", &ButtonWithParams::param)
                                    .Method("Press", &ButtonWithParams::Press)
                                    .Done();
  return type;
}

void ButtonWithParams::SetOnClick(ButtonClickedEvent value) {
  m_OnClick = std::move(value);
  // The event moved in may name another owner, so this button is set as its owner again.
  m_OnClick.SetOwner(this);
}

void ButtonWithParams::Press() {
  if (!IsActive() || !IsInteractable()) return;
  UIClickSound::Play();
  m_OnClick.Invoke(&sceneObject(), param);
}

void ButtonWithParams::HandlePointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  Press();
}

void ButtonWithParams::HandleSubmit(BaseEventData&) {
  Press();
  // A listener may have turned the button off.
  if (!IsActive() || !IsInteractable()) return;
  DoStateTransition(SelectionState::Pressed, false);
  StartRoutine(OnFinishSubmit());
}

Routine ButtonWithParams::OnFinishSubmit() {
  const float fadeTime = colors().fadeDuration;
  float elapsedTime = 0;
  // A fade of 0.1 s at 0.04 s a frame waits three frames; a fade of 0 waits none.
  while (elapsedTime < fadeTime) {
    elapsedTime += Time::UnscaledDelta();
    co_await NextFrame{};
  }
  // The state is read after the wait, so a change made during the fade shows.
  DoStateTransition(currentSelectionState(), false);
}
