/*
 * Adds two lazily created events to a scroll rect's drag handling. Both overrides run the base
 * handling first and then invoke their event through its accessor, which creates the event when it
 * does not exist yet, so a drag needs no listener to have been registered beforehand.
 */
#include "ui/ScrollRectEnhanced.h"

#include "platform/core/TypeRegistry.h"

const TypeInfo& ScrollRectEnhanced::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<ScrollRectEnhanced, ScrollRect>("ScrollRectEnhanced").Done();
  return type;
}

ScrollRectEnhanced::ScrollRectEvent& ScrollRectEnhanced::onBeginDragEvent() {
  if (!m_onBeginDragEvent) m_onBeginDragEvent = std::make_unique<ScrollRectEvent>(this);
  return *m_onBeginDragEvent;
}

ScrollRectEnhanced::ScrollRectEvent& ScrollRectEnhanced::onEndDragEvent() {
  if (!m_onEndDragEvent) m_onEndDragEvent = std::make_unique<ScrollRectEvent>(this);
  return *m_onEndDragEvent;
}

void ScrollRectEnhanced::HandleBeginDrag(PointerEventData& eventData) {
  ScrollRect::HandleBeginDrag(eventData);
  onBeginDragEvent().Invoke(normalizedPosition());
}

void ScrollRectEnhanced::HandleEndDrag(PointerEventData& eventData) {
  ScrollRect::HandleEndDrag(eventData);
  onEndDragEvent().Invoke(normalizedPosition());
}
