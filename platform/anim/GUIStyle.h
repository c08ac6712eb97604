#pragma once
#include "platform/core/MathTypes.h"

// How an immediate-mode GUI label is drawn.
struct GUIStyle {
  int fontSize = 0;  // 0: the renderer's default size
  Color textColor = Color::White();
};
