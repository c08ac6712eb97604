#pragma once
#include "platform/core/MathTypes.h"
#include "platform/ui/UIGeometry.h"

// A component that can refuse pointer hits on its own object's graphics and those below it (an
// image's transparent pixels, a mask's outside).
class IRaycastFilter {
 public:
  virtual ~IRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};
