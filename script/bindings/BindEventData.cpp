#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/adapters/EventDataArgs.h"
#include "script/bindings/Bindings.h"

namespace {
template <class T>
bool Used(const Borrowed<T>& e) { return e.Get().used(); }
// Takes the loan as non-const because Use() changes the record; the getters take it as const.
template <class T>
void Use(Borrowed<T>& e) { e.Get().Use(); }
// The record keeps a handle; script receives the plain pointer that the handle yields at the time
// of the read.
template <class T>
SceneObject* Selected(const Borrowed<T>& e) { return e.Get().selectedObject.get(); }
Vector2 Position(const Borrowed<PointerEventData>& e) { return e.Get().position; }
Vector2 Delta(const Borrowed<PointerEventData>& e) { return e.Get().delta; }
Vector2 PressPosition(const Borrowed<PointerEventData>& e) { return e.Get().pressPosition; }
Vector2 ScrollDelta(const Borrowed<PointerEventData>& e) { return e.Get().scrollDelta; }
// Script receives the enum's number, not a named enum value.
int Button(const Borrowed<PointerEventData>& e) { return static_cast<int>(e.Get().button); }
int ClickCount(const Borrowed<PointerEventData>& e) { return e.Get().clickCount; }
bool Dragging(const Borrowed<PointerEventData>& e) { return e.Get().dragging; }
SceneObject* PointerPress(const Borrowed<PointerEventData>& e) { return e.Get().pointerPress.get(); }
SceneObject* PointerEnter(const Borrowed<PointerEventData>& e) { return e.Get().pointerEnter.get(); }
Vector2 MoveVector(const Borrowed<AxisEventData>& e) { return e.Get().moveVector; }
// Converted to a plain number, as Button does.
int MoveDir(const Borrowed<AxisEventData>& e) { return static_cast<int>(e.Get().moveDir); }
}  // namespace

void BindEventData() {
  ScriptBinding<Borrowed<BaseEventData>>()
      .Summary("a UI event record, valid during the handler call")
      .Property<&Used<BaseEventData>>("used")
      .Doc("whether a handler has marked the event used")
      .Property<&Selected<BaseEventData>>("selectedObject")
      .Doc("the object selected when the event was raised")
      .Method<&Use<BaseEventData>>("Use")
      .Doc("marks the event used");
  ScriptBinding<Borrowed<PointerEventData>>()
      .Summary("the state of one pointer button, valid during the handler call")
      .Property<&Used<PointerEventData>>("used")
      .Doc("whether a handler has marked the event used")
      .Property<&Selected<PointerEventData>>("selectedObject")
      .Doc("the object selected when the event was raised")
      .Method<&Use<PointerEventData>>("Use")
      .Doc("marks the event used")
      .Property<&Position>("position")
      .Doc("the pointer's current screen position")
      .Property<&Delta>("delta")
      .Doc("the pointer's movement since its last event")
      .Property<&PressPosition>("pressPosition")
      .Doc("the screen position where the button went down")
      .Property<&ScrollDelta>("scrollDelta")
      .Doc("the scroll wheel's movement")
      .Property<&Button>("button")
      .Doc("the pointer button: 0 left, 1 right, 2 middle")
      .Property<&ClickCount>("clickCount")
      .Doc("the number of clicks in a row")
      .Property<&Dragging>("dragging")
      .Doc("whether the pointer is dragging")
      .Property<&PointerPress>("pointerPress")
      .Doc("the object that received the press")
      .Property<&PointerEnter>("pointerEnter")
      .Doc("the object the pointer is over");
  ScriptBinding<Borrowed<AxisEventData>>()
      .Summary("a navigation key event, valid during the handler call")
      .Property<&Used<AxisEventData>>("used")
      .Doc("whether a handler has marked the event used")
      .Method<&Use<AxisEventData>>("Use")
      .Doc("marks the event used")
      .Property<&MoveVector>("moveVector")
      .Doc("the raw navigation input")
      .Property<&MoveDir>("moveDir")
      .Doc("the navigation direction: 0 left, 1 up, 2 right, 3 down, 4 none");
}
