/*
 * Routes the UI events of a trigger to a script class derived from it. A handler takes one of two
 * paths: the event trigger's own method when no script is linked or ShouldRunBase says so,
 * otherwise the script override through the member's static record. The override replaces the
 * base, so the trigger's own behaviour then happens only if the script calls it.
 */
#include "script/adapters/EventTriggerAdapter.h"

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "script/adapters/EventDataArgs.h"

namespace {
// One record per forwarded member, in slot order, shared by all adapter objects.
struct Records {
  OverrideRecord pointerEnter{"HandlePointerEnter"}, pointerExit{"HandlePointerExit"}, drag{"HandleDrag"},
      drop{"HandleDrop"}, pointerDown{"HandlePointerDown"}, pointerUp{"HandlePointerUp"},
      pointerClick{"HandlePointerClick"}, select{"HandleSelect"}, deselect{"HandleDeselect"}, scroll{"HandleScroll"},
      move{"HandleMove"}, updateSelected{"HandleUpdateSelected"},
      initializePotentialDrag{"HandleInitializePotentialDrag"}, beginDrag{"HandleBeginDrag"},
      endDrag{"HandleEndDrag"}, submit{"HandleSubmit"}, cancel{"HandleCancel"};
};
Records& R() {
  static Records records;
  return records;
}
}  // namespace

// Registers the class once, with EventTrigger as its base type, under the same name that the
// adapter's AdaptorTypeName() returns; change both together.
const TypeInfo& EventTriggerAdapterObject::StaticType() {
  static const TypeInfo& type =
      TypeRegistry::Instance().Define<EventTriggerAdapterObject, EventTrigger>("EventTriggerAdapter.Adapter").Done();
  return type;
}

// Linked() has to come first: for an unlinked object || stops there, so neither Domain() nor the
// record is used. Method names both the override and the base call, while record is a field of
// Records.
#define SHELL_FORWARD(Method, Data, record)                                 \
  void EventTriggerAdapterObject::Method(Data& e) {                         \
    if (!Linked() || R().record.ShouldRunBase(Domain(), *this)) {           \
      EventTrigger::Method(e);                                              \
    } else {                                                                \
      R().record.Call<void>(Domain(), *this, e);                            \
    }                                                                       \
  }

// The data type must match the declaration in the header, or the definition fits no member and
// does not compile.
SHELL_FORWARD(HandlePointerEnter, PointerEventData, pointerEnter)
SHELL_FORWARD(HandlePointerExit, PointerEventData, pointerExit)
SHELL_FORWARD(HandleDrag, PointerEventData, drag)
SHELL_FORWARD(HandleDrop, PointerEventData, drop)
SHELL_FORWARD(HandlePointerDown, PointerEventData, pointerDown)
SHELL_FORWARD(HandlePointerUp, PointerEventData, pointerUp)
SHELL_FORWARD(HandleSelect, BaseEventData, select)
SHELL_FORWARD(HandleDeselect, BaseEventData, deselect)
SHELL_FORWARD(HandleScroll, PointerEventData, scroll)
SHELL_FORWARD(HandleMove, AxisEventData, move)
SHELL_FORWARD(HandleUpdateSelected, BaseEventData, updateSelected)
SHELL_FORWARD(HandleInitializePotentialDrag, PointerEventData, initializePotentialDrag)
SHELL_FORWARD(HandleBeginDrag, PointerEventData, beginDrag)
SHELL_FORWARD(HandleEndDrag, PointerEventData, endDrag)
SHELL_FORWARD(HandleSubmit, BaseEventData, submit)
SHELL_FORWARD(HandleCancel, BaseEventData, cancel)
#undef SHELL_FORWARD

void EventTriggerAdapterObject::HandlePointerClick(PointerEventData& e) {
  // This handler is written out because the log line comes before the choice, so it appears for
  // base and script clicks alike.
  Log::Error("OnPointerClick=================");
  if (!Linked() || R().pointerClick.ShouldRunBase(Domain(), *this)) {
    EventTrigger::HandlePointerClick(e);
  } else {
    R().pointerClick.Call<void>(Domain(), *this, e);
  }
}
