/*
 * Declares a component that implements the pointer, drag, selection, navigation and scroll handler
 * interfaces and holds one list of entries behind them all. Whoever delivers an event calls the
 * handler, which runs the matching entries; other code fills the list through triggers(). The
 * interfaces are implemented whatever the list contains, so a lookup by interface finds this
 * component even when no entry exists for that event.
 */
#pragma once
#include "platform/core/Component.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/EventTriggerEntries.h"

// Handles every event and runs the entries configured for it, so a designer can wire any
// object's events to methods without a dedicated component. Each handler is an override point.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IDragHandler,
                     public IDropHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IScrollHandler,
                     public IMoveHandler,
                     public IUpdateSelectedHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IEndDragHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
  SHELL_OBJECT_TYPE(EventTrigger)

 public:
  // Passes itself as the owner that Add gives to new callbacks and that assignment uses to rebind
  // copied ones. Just the pointer is stored, so it does not matter that construction is still
  // under way.
  EventTrigger() : triggers_(this) {}

  // Keep the result by reference. A copy-constructed list has a null owner, and entries added to
  // it do not reach this component.
  EventTriggerEntries& triggers() { return triggers_; }

  void HandlePointerEnter(PointerEventData& eventData) override;
  void HandlePointerExit(PointerEventData& eventData) override;
  void HandleDrag(PointerEventData& eventData) override;
  void HandleDrop(PointerEventData& eventData) override;
  void HandlePointerDown(PointerEventData& eventData) override;
  void HandlePointerUp(PointerEventData& eventData) override;
  void HandlePointerClick(PointerEventData& eventData) override;
  void HandleSelect(BaseEventData& eventData) override;
  void HandleDeselect(BaseEventData& eventData) override;
  void HandleScroll(PointerEventData& eventData) override;
  void HandleMove(AxisEventData& eventData) override;
  void HandleUpdateSelected(BaseEventData& eventData) override;
  void HandleInitializePotentialDrag(PointerEventData& eventData) override;
  void HandleBeginDrag(PointerEventData& eventData) override;
  void HandleEndDrag(PointerEventData& eventData) override;
  void HandleSubmit(BaseEventData& eventData) override;
  void HandleCancel(BaseEventData& eventData) override;

 private:
  EventTriggerEntries triggers_;
};
