#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/IClipper.h"
#include "platform/ui/IRaycastFilter.h"
#include "platform/ui/UIGeometry.h"

class MaskableGraphic;

// Clips the maskable graphics below it to its rect (a scroll view's viewport). The pointer only
// hits them inside the rect, at once (it is a raycast filter of the subtree). For drawing, each
// GUI pass hands every maskable graphic whose nearest mask this is the clip rect in canvas space
// (this rect, cut by the masks above it) and culls those wholly outside; the render back end
// draws graphics with their clip rects. Under a canvas that is the canvas's pass (between the
// layout and the graphics rebuild); a mask without a canvas above clips in its own GUI pass. Disabling the mask, or a graphic leaving its subtree,
// turns that clipping off again.
class RectMask : public Component, public IRaycastFilter, public IClipper {
  SHELL_OBJECT_TYPE(RectMask)

 public:
  // This rect's bounding box in canvas space, cut by every enabled mask above it; an empty rect
  // when they do not overlap.
  Rect canvasRect() const;
  // The renderer clips every graphic below, maskable or not, to the same rect.
  Rect CanvasClipRect() const override { return canvasRect(); }
  // Applies the clip rect now (the canvas's pass does it every frame).
  void PerformClipping() override;

  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

 protected:
  void Disabled() override;
  void GuiPass() override;

 private:
  std::vector<Handle<MaskableGraphic>> clipped_;
};
