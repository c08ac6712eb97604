#pragma once
#include "platform/script/AdapterLink.h"
#include "platform/script/OverrideRecord.h"
#include "platform/ui/EventTrigger.h"

// Script classes derived from the UI toolkit's event trigger. Each of the seventeen handlers
// forwards to the script class's override of the same name (HandlePointerEnter, ...), or runs the
// event trigger's own behaviour when there is none. The pointer-click handler first writes
// "OnPointerClick=================" at error level.
class EventTriggerAdapter final : public ComponentAdapterOf<class EventTriggerAdapterObject> {
 public:
  const char* Name() const override { return "EventTriggerAdapter"; }
  const TypeInfo& AdaptedType() const override { return EventTrigger::StaticType(); }
  std::string AdaptorTypeName() const override { return "EventTriggerAdapter.Adapter"; }
};

class EventTriggerAdapterObject final : public EventTrigger, public AdapterLink {
  SHELL_OBJECT_TYPE(EventTriggerAdapterObject)

 public:
  void HandlePointerEnter(PointerEventData& e) override;
  void HandlePointerExit(PointerEventData& e) override;
  void HandleDrag(PointerEventData& e) override;
  void HandleDrop(PointerEventData& e) override;
  void HandlePointerDown(PointerEventData& e) override;
  void HandlePointerUp(PointerEventData& e) override;
  void HandlePointerClick(PointerEventData& e) override;
  void HandleSelect(BaseEventData& e) override;
  void HandleDeselect(BaseEventData& e) override;
  void HandleScroll(PointerEventData& e) override;
  void HandleMove(AxisEventData& e) override;
  void HandleUpdateSelected(BaseEventData& e) override;
  void HandleInitializePotentialDrag(PointerEventData& e) override;
  void HandleBeginDrag(PointerEventData& e) override;
  void HandleEndDrag(PointerEventData& e) override;
  void HandleSubmit(BaseEventData& e) override;
  void HandleCancel(BaseEventData& e) override;
};
