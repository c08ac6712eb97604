/*
 * Lends three kinds of UI event record to script code while a handler runs. Each record is bound
 * as Borrowed, so script holds a loan and each read goes through Get() to the record itself. The
 * small free functions turn fields into getters, the templates among them serving several record
 * types, and BindEventData registers them under their script names. No property has a setter, so
 * Use is the one call through which script changes a record.
 */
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
      .Property<&Selected<BaseEventData>>("selectedObject")
      .Method<&Use<BaseEventData>>("Use");
  // The common members are registered again for this type, each with its own template instance,
  // since this binding names no base to take them from.
  ScriptBinding<Borrowed<PointerEventData>>()
      .Summary("the state of one pointer button, valid during the handler call")
      .Property<&Used<PointerEventData>>("used")
      .Property<&Selected<PointerEventData>>("selectedObject")
      .Method<&Use<PointerEventData>>("Use")
      .Property<&Position>("position")
      .Property<&Delta>("delta")
      .Property<&PressPosition>("pressPosition")
      .Property<&ScrollDelta>("scrollDelta")
      .Property<&Button>("button")
      .Property<&ClickCount>("clickCount")
      .Property<&Dragging>("dragging")
      .Property<&PointerPress>("pointerPress")
      .Property<&PointerEnter>("pointerEnter");
  ScriptBinding<Borrowed<AxisEventData>>()
      .Summary("a navigation key event, valid during the handler call")
      .Property<&Used<AxisEventData>>("used")
      .Method<&Use<AxisEventData>>("Use")
      .Property<&MoveVector>("moveVector")
      .Property<&MoveDir>("moveDir");
}
