#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Delegate.h"
#include "platform/core/Value.h"
#include "platform/ui/EventTrigger.h"

// Relays the UI events of its object to plain callbacks that get the object (and the value of
// the control on it), so script code can react to any object without a dedicated component.
// Every click also asks for the click sound, whether or not a callback is set. A relay whose
// control (slider, scrollbar, toggle, dropdown, input field) is not on the object is skipped, as
// is every callback left unset. The other event kinds run the trigger's own entries.
class UGUIEventListener : public EventTrigger {
  SHELL_OBJECT_TYPE(UGUIEventListener)

 public:
  using VoidDelegate = Delegate<void(SceneObject*)>;
  using BoolDelegate = Delegate<void(SceneObject*, bool)>;
  using FloatDelegate = Delegate<void(SceneObject*, float)>;
  using IntDelegate = Delegate<void(SceneObject*, std::int32_t)>;
  using StringDelegate = Delegate<void(SceneObject*, const std::string&)>;

  // The listener on go, added when there is none. NullReferenceError for a missing object.
  static UGUIEventListener* Get(SceneObject* go);
  // The same, then parameter = obj (on an existing listener too; its callbacks stay).
  static UGUIEventListener* Get(SceneObject* go, const Value& obj);

  VoidDelegate onSubmit;              // submit
  VoidDelegate onClick;               // pointer click, any button
  BoolDelegate onHover;               // enter (true), exit (false)
  BoolDelegate onToggleChanged;       // pointer click: the toggle's state
  FloatDelegate onSliderChanged;      // drag: the slider's value
  FloatDelegate onScrollbarChanged;   // drag: the scrollbar's value
  IntDelegate onDrapDownChanged;      // select: the dropdown's option index
  StringDelegate onInputFieldChanged; // deselect and update-selected: the input field's text
  // Never passed to the callbacks; kept for script code to read back.
  Value parameter;

  void HandlePointerEnter(PointerEventData& eventData) override;
  void HandlePointerExit(PointerEventData& eventData) override;
  void HandleDrag(PointerEventData& eventData) override;
  void HandlePointerClick(PointerEventData& eventData) override;
  void HandleSelect(BaseEventData& eventData) override;
  void HandleDeselect(BaseEventData& eventData) override;
  void HandleUpdateSelected(BaseEventData& eventData) override;
  void HandleSubmit(BaseEventData& eventData) override;

 private:
  void RelayInputText();
};
