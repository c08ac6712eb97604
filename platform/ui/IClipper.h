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
  // Hands the clip rect to the graphics it clips and culls those wholly outside. The root
  // canvas's pass runs it after the layout and before the graphics rebuild, so a graphic that
  // comes out of the culled state is rebuilt in the same frame, never drawn with an old mesh.
  virtual void PerformClipping() {}
};
