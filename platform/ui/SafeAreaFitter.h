#pragma once
#include "platform/core/Component.h"
#include "platform/core/Rect.h"

// Keeps its rect transform over the screen's safe area (Screen::safeArea): anchors at the safe
// area's share of the screen, no size or position of its own. Meant for a full-screen object
// under a root canvas, whose children then stay clear of notches and bars at any canvas scale.
// Follows the screen every frame. Frame thread only.
class SafeAreaFitter : public Component {
  SHELL_OBJECT_TYPE(SafeAreaFitter)

 public:
  // Sets the anchors for the current screen; nothing without a rect transform.
  void Fit();

 protected:
  void Created() override { Fit(); }
  void Tick() override { Fit(); }
};
