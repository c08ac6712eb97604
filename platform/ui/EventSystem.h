#pragma once
#include <array>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Handle.h"
#include "platform/ui/EventData.h"
#include "platform/ui/InputQueue.h"

// Routes pointer and key input to the UI. Put one on an object (conventionally named
// "EventSystem"); the first one enabled is the current one and the others wait until it goes.
// It works in the frame's input phase: it sends update-selected to the selected object, then
// consumes the queued input in order, then re-checks what is under the pointer (objects may have
// moved, appeared or been destroyed).
//
// Hits: every active Graphic with raycastTarget set, in every active root canvas, whose Raycast
// accepts the point. Topmost first: the higher canvas sortingOrder, then the later root canvas,
// then what is drawn later (later siblings, and children over their parents).
//
// Pointer: enter and exit go to each object from the hit up to the canvas as the pointer comes
// and goes (deepest first). A press goes to the nearest down handler from the hit upwards (or the
// nearest click handler), a release sends up to that object and a click when it is released over
// the same object. Dragging starts once the pointer has moved pixelDragThreshold pixels from the
// press (at once when the potential-drag handler clears useDragThreshold), then drag on each
// move, and drop (to the object under the pointer) and end drag at release. A drag taken by
// another object than the pressed one cancels the click. Scroll goes to the nearest scroll
// handler under the pointer.
//
// Keys go to the selected object: submit, cancel, and move for the four directions; typed text
// goes to its text-input handlers.
class EventSystem : public Component {
  SHELL_OBJECT_TYPE(EventSystem)

 public:
  static constexpr double DOUBLE_CLICK_TIME = 0.3;  // seconds, unscaled

  // The event system that processes input, or nullptr.
  static EventSystem* Current();

  // Synthetic input, consumed in the next frame's input phase.
  InputQueue& input() { return input_; }
  void Press(float x, float y, PointerButton button = PointerButton::Left) { input_.Press(x, y, button); }
  void Move(float x, float y) { input_.Move(x, y); }
  void Release(float x, float y, PointerButton button = PointerButton::Left) { input_.Release(x, y, button); }
  void Click(float x, float y, PointerButton button = PointerButton::Left) { input_.Click(x, y, button); }
  void Scroll(float dx, float dy) { input_.Scroll(dx, dy); }
  void Key(const std::string& name) { input_.Key(name); }
  void TypeText(const std::string& utf8) { input_.TypeText(utf8); }

  int pixelDragThreshold() const { return pixelDragThreshold_; }
  // ArgumentOutOfRangeError below 0.
  void SetPixelDragThreshold(int pixels);
  bool sendNavigationEvents() const { return sendNavigationEvents_; }
  void SetSendNavigationEvents(bool value) { sendNavigationEvents_ = value; }
  // Selected when the system starts.
  SceneObject* firstSelectedObject() const { return firstSelected_.get(); }
  void SetFirstSelectedObject(SceneObject* object) { firstSelected_ = Handle<SceneObject>(object); }

  SceneObject* currentSelectedObject() const { return selected_.get(); }
  // Sends deselect to the old selection and select to the new one. Ignored, with an error logged,
  // when called from a select or deselect handler.
  void SetSelectedObject(SceneObject* selected);
  bool alreadySelecting() const { return selecting_; }

  // All hits at a screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(Vector2 screenPosition) const;
  // Whether the pointer is over any raycast target.
  bool IsPointerOverObject() const;
  Vector2 pointerPosition() const { return position_; }
  const PointerEventData& pointerData(PointerButton button) const;

  // One input pass; the input-phase hook calls it. Public for drivers without a frame loop.
  void Process();

 protected:
  void Enabled() override;
  void Started() override;
  void Disabled() override;

 private:
  void HandleInput(const InputEvent& event);
  void MovePointer(Vector2 position);
  void UpdateHover();
  void ProcessPress(PointerEventData& data);
  void ProcessRelease(PointerEventData& data);
  void ProcessDrag(PointerEventData& data);
  void ProcessScroll(Vector2 scroll);
  void ProcessKey(UIKey key);
  void SendUpdateSelected();
  RaycastResult RaycastTop(Vector2 position) const;
  PointerEventData& Data(PointerButton button) { return buttons_[static_cast<std::size_t>(button)]; }
  void Prepare(BaseEventData& data) const { data.selectedObject = selected_; }

  int pixelDragThreshold_ = 10;
  bool sendNavigationEvents_ = true;
  Handle<SceneObject> firstSelected_;

  InputQueue input_;
  PhaseHook hook_;
  Handle<SceneObject> selected_;
  bool selecting_ = false;
  bool pointerKnown_ = false;
  Vector2 position_;
  RaycastResult hover_;
  std::vector<Handle<SceneObject>> hovered_;  // deepest first
  std::array<PointerEventData, 3> buttons_;
  std::array<bool, 3> pressed_{};
};
