#pragma once
#include "platform/core/Handle.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"

// Put on a child inside a scroll rect that takes drags itself (it has its own drag handler in
// the way): hands the child's begin-drag, drag and end-drag on to the scroll rect, and makes the
// child's image no pointer target for the length of the drag.
class UIScrollDrag : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  SHELL_OBJECT_TYPE(UIScrollDrag)

 public:
  // Set in the scene, or found at the first frame: the nearest scroll rect on this object or above.
  Handle<ScrollRect> scroll_rect;

  void HandleBeginDrag(PointerEventData& eventData) override;
  void HandleDrag(PointerEventData& eventData) override;
  void HandleEndDrag(PointerEventData& eventData) override;

 protected:
  void Created() override;
  void Started() override;

 private:
  Handle<Image> raycast_Image;
  bool olRaycast = false;  // the image's pointer-target flag from begin-drag to end-drag
};
