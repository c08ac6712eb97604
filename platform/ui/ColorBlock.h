#pragma once
#include "platform/core/MathTypes.h"

// The tint of each visual state of a selectable, and how it fades between them.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
  float colorMultiplier = 1;  // scales every channel of the state's colour
  float fadeDuration = 0.1f;  // seconds, unscaled
  bool operator==(const ColorBlock&) const = default;
};
