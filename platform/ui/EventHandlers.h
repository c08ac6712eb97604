/*
 * Lets a component opt into single events by giving each event its own interface with one pure
 * virtual method. The data is passed by reference, so handlers called in the same dispatch see
 * each other's changes to it.
 */
#pragma once
// The handler interfaces of the event system. A component handles an event by implementing its
// interface; the system finds handlers with dynamic_cast among the active, enabled components.
#include "platform/ui/EventData.h"

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void HandlePointerEnter(PointerEventData& eventData) = 0;
};

class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void HandlePointerExit(PointerEventData& eventData) = 0;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void HandlePointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void HandlePointerUp(PointerEventData& eventData) = 0;
};

// Sent on release, and only if the nearest click handler under the pointer is the object that took
// the press. An object with this handler can take a press without handling pointer down.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void HandlePointerClick(PointerEventData& eventData) = 0;
};

// Sent at press time, but the target is looked up through IDragHandler, so an object needs an
// active one to receive this.
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void HandleInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void HandleBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void HandleDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void HandleEndDrag(PointerEventData& eventData) = 0;
};

// Goes to the nearest handler under the pointer, not to the dragged object, and arrives before the
// end of the drag is sent.
class IDropHandler {
 public:
  virtual ~IDropHandler() = default;
  virtual void HandleDrop(PointerEventData& eventData) = 0;
};

class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void HandleScroll(PointerEventData& eventData) = 0;
};

// Also steers the selection: a press whose nearest select handler is not the selected object
// clears the selection.
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void HandleSelect(BaseEventData& eventData) = 0;
};

class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void HandleDeselect(BaseEventData& eventData) = 0;
};

class IUpdateSelectedHandler {
 public:
  virtual ~IUpdateSelectedHandler() = default;
  virtual void HandleUpdateSelected(BaseEventData& eventData) = 0;
};

class ISubmitHandler {
 public:
  virtual ~ISubmitHandler() = default;
  virtual void HandleSubmit(BaseEventData& eventData) = 0;
};

class ICancelHandler {
 public:
  virtual ~ICancelHandler() = default;
  virtual void HandleCancel(BaseEventData& eventData) = 0;
};

class IMoveHandler {
 public:
  virtual ~IMoveHandler() = default;
  virtual void HandleMove(AxisEventData& eventData) = 0;
};

// Typed text (from a window's text input), sent to the selected object.
class ITextInputHandler {
 public:
  virtual ~ITextInputHandler() = default;
  virtual void HandleTextInput(TextInputEventData& eventData) = 0;
};
