#pragma once
// Small value types of the UI's geometry: rectangles (a core type: the animator's labels use them
// too), four-component vectors and the event camera.
#include <algorithm>

#include "platform/core/MathTypes.h"
#include "platform/core/Rect.h"

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  bool operator==(const Vector4&) const = default;
};

// The camera an event is seen through. Screens are laid out in canvas pixels with no camera, so
// every eventCamera argument is nullptr headless; the type exists for the signatures only.
class Camera;
