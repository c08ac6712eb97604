#pragma once
#include <algorithm>

#include "platform/core/Rect.h"

// The size of the output in pixels: the window's, or the headless default, and the part of it
// that no notch, rounded corner or system bar covers (the safe area: screen pixels, origin at the
// bottom-left, y up). The render back end and the host write them; everyone else reads.
class Screen {
 public:
  Screen() = delete;
  static int width() { return width_; }
  static int height() { return height_; }
  static void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // Insets in pixels from each edge that the safe area leaves out; negative ones count as 0. They
  // stay when the size changes, so an upright phone keeps its notch at the top.
  static void SetSafeInsets(float left, float top, float right, float bottom) {
    insetLeft_ = std::max(left, 0.0f);
    insetTop_ = std::max(top, 0.0f);
    insetRight_ = std::max(right, 0.0f);
    insetBottom_ = std::max(bottom, 0.0f);
  }
  // The screen less the insets; never larger than the screen nor of negative size.
  static Rect safeArea() {
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    const float x = std::min(insetLeft_, w);
    const float y = std::min(insetBottom_, h);
    return Rect{x, y, std::max(w - x - insetRight_, 0.0f), std::max(h - y - insetTop_, 0.0f)};
  }

 private:
  static inline int width_ = 1280;
  static inline int height_ = 720;
  static inline float insetLeft_ = 0;
  static inline float insetTop_ = 0;
  static inline float insetRight_ = 0;
  static inline float insetBottom_ = 0;
};
