#pragma once
#include "platform/ui/UIGeometry.h"

// A component that clips the graphics below its scene object (a rect mask, a scroll view's
// viewport) to a rectangle. The renderer intersects the rectangles of every active, enabled
// clipper on the way from the root canvas down to a maskable graphic and draws the graphic only
// inside the result. The rectangle is in canvas space (the bounding box of the clipper's rect
// transform for a plain rect mask).
class IClipper {
 public:
  virtual ~IClipper() = default;
  virtual Rect CanvasClipRect() const = 0;
};
