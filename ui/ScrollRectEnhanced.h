#pragma once
#include <memory>

#include "platform/ui/ScrollRect.h"

// A scroll rect that also reports the beginning and the end of a drag, each with the normalised
// position after the scroll rect's own handling.
class ScrollRectEnhanced : public ScrollRect {
  SHELL_OBJECT_TYPE(ScrollRectEnhanced)

 public:
  using ScrollRectEvent = UIEvent<Vector2>;

  // Created on first read, so they are never missing.
  ScrollRectEvent& onBeginDragEvent();
  ScrollRectEvent& onEndDragEvent();

  void HandleBeginDrag(PointerEventData& eventData) override;
  void HandleEndDrag(PointerEventData& eventData) override;

 private:
  std::unique_ptr<ScrollRectEvent> m_onBeginDragEvent;
  std::unique_ptr<ScrollRectEvent> m_onEndDragEvent;
};
