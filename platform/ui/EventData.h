#pragma once
// What the event system hands to handlers: the base data, pointer data, navigation data and the
// raycast hit they refer to. Values of one dispatch; handlers may keep copies (the object
// references are weak).
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/MathTypes.h"
#include "platform/core/SceneObject.h"

class Graphic;

enum class PointerButton { Left, Right, Middle };
enum class MoveDirection { Left, Up, Right, Down, None };

// One hit of a pointer raycast. Topmost first in a result list.
struct RaycastResult {
  Handle<SceneObject> sceneObject;
  Handle<Graphic> graphic;
  int sortingOrder = 0;  // of the root canvas
  int depth = 0;         // draw position within the canvas: higher is drawn later, on top
  Vector2 screenPosition;
  bool isValid() const { return static_cast<bool>(sceneObject); }
};

class BaseEventData {
 public:
  virtual ~BaseEventData() = default;
  bool used() const { return used_; }
  // Marks the event as consumed, for handlers that pass it on.
  void Use() { used_ = true; }
  void Reset() { used_ = false; }

  // The event system's selected object when the event was sent.
  Handle<SceneObject> selectedObject;

 private:
  bool used_ = false;
};

// The state of one pointer button. Positions are canvas pixels (y up).
class PointerEventData : public BaseEventData {
 public:
  Vector2 position;
  Vector2 delta;          // movement since the last pointer event
  Vector2 pressPosition;  // where the button went down
  PointerButton button = PointerButton::Left;
  int clickCount = 0;     // consecutive clicks on the same object within the double-click time
  double clickTime = 0;   // unscaled time of the last press
  Handle<SceneObject> pointerEnter;     // the object under the pointer that received enter
  Handle<SceneObject> pointerPress;     // the object that took the press (down or click handler)
  Handle<SceneObject> rawPointerPress;  // the object hit by the press, handler or not
  Handle<SceneObject> pointerDrag;      // the object that drags
  Handle<SceneObject> lastPress;        // pointerPress of the previous press, for click counting
  bool dragging = false;
  bool eligibleForClick = false;
  // An initialise-potential-drag handler may clear this to start dragging on the first move.
  bool useDragThreshold = true;
  Vector2 scrollDelta;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  // The objects that received enter and not yet exit, deepest first.
  std::vector<Handle<SceneObject>> hovered;

  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

// Typed text for the selected object.
class TextInputEventData : public BaseEventData {
 public:
  std::string text;  // UTF-8
};

// Navigation: a direction key.
class AxisEventData : public BaseEventData {
 public:
  Vector2 moveVector;
  MoveDirection moveDir = MoveDirection::None;
};
