/*
 * Relays drag events from one object to a scroll rect. The first-frame step settles the scroll
 * rect and the image that the three handlers use, and begin-drag saves the image flag that
 * end-drag puts back.
 */
#include "ui/UIScrollDrag.h"

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& UIScrollDrag::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<UIScrollDrag, Component>("UIScrollDrag")
                                    .Field("scroll_rect", &UIScrollDrag::scroll_rect)
                                    .Done();
  return type;
}

void UIScrollDrag::Created() { olRaycast = false; }

void UIScrollDrag::Started() {
  if (!scroll_rect) {
    // A scroll rect set beforehand skips this search; if none is found up to the root, the
    // handlers forward nothing.
    for (SceneObject* o = &sceneObject(); o != nullptr; o = o->Parent()) {
      if (ScrollRect* found = o->GetComponent<ScrollRect>()) {
        scroll_rect = Handle<ScrollRect>(found);
        break;
      }
    }
  }
  raycast_Image = Handle<Image>(sceneObject().GetComponent<Image>());
}

void UIScrollDrag::HandleBeginDrag(PointerEventData& eventData) {
  if (ScrollRect* rect = scroll_rect.get()) rect->HandleBeginDrag(eventData);
  if (Image* image = raycast_Image.get()) {
    // Saved before it is cleared, so an image that was no target before the drag does not become
    // one after it.
    olRaycast = image->raycastTarget();
    image->SetRaycastTarget(false);
  }
}

void UIScrollDrag::HandleDrag(PointerEventData& eventData) {
  if (ScrollRect* rect = scroll_rect.get()) rect->HandleDrag(eventData);
}

void UIScrollDrag::HandleEndDrag(PointerEventData& eventData) {
  if (ScrollRect* rect = scroll_rect.get()) rect->HandleEndDrag(eventData);
  if (Image* image = raycast_Image.get()) image->SetRaycastTarget(olRaycast);
}
