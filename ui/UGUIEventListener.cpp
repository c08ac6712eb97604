/*
 * Hands the events of one object on to callbacks that outside code sets after fetching the
 * listener through Get. A handler tests its callback first; one that reports a control's value
 * then looks the control up on the object at that moment, so nothing about the control is cached
 * between events. One event may feed two callbacks: a drag serves both slider and scrollbar, a
 * click both the plain callback and the toggle.
 */
#include "ui/UGUIEventListener.h"

#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "ui/UIClickSound.h"

const TypeInfo& UGUIEventListener::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<UGUIEventListener, EventTrigger>("UGUIEventListener").Done();
  return type;
}

UGUIEventListener* UGUIEventListener::Get(SceneObject* go) {
  if (go == nullptr || !go->IsAlive()) throw NullReferenceError("UGUIEventListener.Get needs a scene object");
  // Reusing the component means that separate callers share one listener: a callback set by one
  // replaces what another had put in the same slot.
  if (auto* existing = go->GetComponent<UGUIEventListener>()) return existing;
  return go->AddComponent<UGUIEventListener>();
}

UGUIEventListener* UGUIEventListener::Get(SceneObject* go, const Value& obj) {
  UGUIEventListener* listener = Get(go);
  listener->parameter = obj;
  return listener;
}

void UGUIEventListener::HandlePointerEnter(PointerEventData&) {
  if (onHover) onHover(&sceneObject(), true);
}

void UGUIEventListener::HandlePointerExit(PointerEventData&) {
  if (onHover) onHover(&sceneObject(), false);
}

void UGUIEventListener::HandleDrag(PointerEventData&) {
  if (onSliderChanged) {
    if (Slider* slider = sceneObject().GetComponent<Slider>()) onSliderChanged(&sceneObject(), slider->value());
  }
  if (onScrollbarChanged) {
    if (Scrollbar* bar = sceneObject().GetComponent<Scrollbar>()) onScrollbarChanged(&sceneObject(), bar->value());
  }
}

void UGUIEventListener::HandlePointerClick(PointerEventData&) {
  // Asked for ahead of the callbacks, so a callback that throws cannot suppress the sound.
  UIClickSound::Play();
  if (onClick) onClick(&sceneObject());
  if (onToggleChanged) {
    if (Toggle* toggle = sceneObject().GetComponent<Toggle>()) onToggleChanged(&sceneObject(), toggle->isOn());
  }
}

void UGUIEventListener::HandleSelect(BaseEventData&) {
  if (onDrapDownChanged) {
    if (Dropdown* dropdown = sceneObject().GetComponent<Dropdown>()) onDrapDownChanged(&sceneObject(), dropdown->value());
  }
}

// No earlier text is kept for comparison, so the callback can receive the same text repeatedly
// while the field stays selected.
void UGUIEventListener::RelayInputText() {
  if (onInputFieldChanged) {
    if (InputField* field = sceneObject().GetComponent<InputField>()) onInputFieldChanged(&sceneObject(), field->text());
  }
}

void UGUIEventListener::HandleDeselect(BaseEventData&) { RelayInputText(); }
void UGUIEventListener::HandleUpdateSelected(BaseEventData&) { RelayInputText(); }

void UGUIEventListener::HandleSubmit(BaseEventData&) {
  if (onSubmit) onSubmit(&sceneObject());
}
