/*
 * Turns each UI event a component receives into a run over its configured entries. The handlers do
 * no filtering of their own: each passes its event data to EventTriggerEntries::Run with the
 * matching EventTriggerType, and Run picks the entries by that id. An event with no entry for its
 * id therefore has no effect here.
 */
#include "platform/ui/EventTrigger.h"

#include "platform/core/TypeRegistry.h"

const TypeInfo& EventTrigger::StaticType() {
  // Defined once, on the first call, and shared through the static reference. The triggers field
  // has no value form: its ValueTraits throw InvalidCastError in both directions, so entries are
  // added through triggers().
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<EventTrigger, Component>("EventTrigger")
                                    .Field("triggers", &EventTrigger::triggers_)
                                    .Done();
  return type;
}

void EventTrigger::HandlePointerEnter(PointerEventData& eventData) { triggers_.Run(EventTriggerType::PointerEnter, eventData); }
void EventTrigger::HandlePointerExit(PointerEventData& eventData) { triggers_.Run(EventTriggerType::PointerExit, eventData); }
void EventTrigger::HandleDrag(PointerEventData& eventData) { triggers_.Run(EventTriggerType::Drag, eventData); }
void EventTrigger::HandleDrop(PointerEventData& eventData) { triggers_.Run(EventTriggerType::Drop, eventData); }
void EventTrigger::HandlePointerDown(PointerEventData& eventData) { triggers_.Run(EventTriggerType::PointerDown, eventData); }
void EventTrigger::HandlePointerUp(PointerEventData& eventData) { triggers_.Run(EventTriggerType::PointerUp, eventData); }
void EventTrigger::HandlePointerClick(PointerEventData& eventData) { triggers_.Run(EventTriggerType::PointerClick, eventData); }
void EventTrigger::HandleSelect(BaseEventData& eventData) { triggers_.Run(EventTriggerType::Select, eventData); }
void EventTrigger::HandleDeselect(BaseEventData& eventData) { triggers_.Run(EventTriggerType::Deselect, eventData); }
void EventTrigger::HandleScroll(PointerEventData& eventData) { triggers_.Run(EventTriggerType::Scroll, eventData); }
// The axis data is passed by base reference, not sliced, so a listener can still dynamic_cast the
// pointer it gets to AxisEventData.
void EventTrigger::HandleMove(AxisEventData& eventData) { triggers_.Run(EventTriggerType::Move, eventData); }
void EventTrigger::HandleUpdateSelected(BaseEventData& eventData) { triggers_.Run(EventTriggerType::UpdateSelected, eventData); }
// Listeners get a pointer to the caller's own data object, so one that clears useDragThreshold
// here changes what the sender reads afterwards.
void EventTrigger::HandleInitializePotentialDrag(PointerEventData& eventData) {
  triggers_.Run(EventTriggerType::InitializePotentialDrag, eventData);
}
void EventTrigger::HandleBeginDrag(PointerEventData& eventData) { triggers_.Run(EventTriggerType::BeginDrag, eventData); }
void EventTrigger::HandleEndDrag(PointerEventData& eventData) { triggers_.Run(EventTriggerType::EndDrag, eventData); }
void EventTrigger::HandleSubmit(BaseEventData& eventData) { triggers_.Run(EventTriggerType::Submit, eventData); }
void EventTrigger::HandleCancel(BaseEventData& eventData) { triggers_.Run(EventTriggerType::Cancel, eventData); }
