/*
 * Turns the screen size into a canvas scale and a matching canvas size. Setters check and store a
 * value and then call Apply, which asks ScaleFor for the scale and passes the result to
 * Canvas::SetScale. Canvas::GuiPass calls Apply as well, which is how a resized screen is noticed.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& CanvasScaler::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CanvasScaler, Component>("CanvasScaler")
                                    .Field("uiScaleMode", &CanvasScaler::mode_)
                                    .Field("scaleFactor", &CanvasScaler::scaleFactor_)
                                    .Field("referenceResolution", &CanvasScaler::referenceResolution_)
                                    .Field("screenMatchMode", &CanvasScaler::matchMode_)
                                    .Field("matchWidthOrHeight", &CanvasScaler::match_)
                                    .Done();
  return type;
}

namespace {
bool Positive(float v) { return std::isfinite(v) && v > 0; }
}  // namespace

void CanvasScaler::SetUiScaleMode(CanvasScaleMode mode) {
  mode_ = mode;
  Apply();
}

void CanvasScaler::SetScaleFactor(float factor) {
  if (!Positive(factor)) throw ArgumentOutOfRangeError("a canvas scale factor must be positive and finite");
  scaleFactor_ = factor;
  Apply();
}

void CanvasScaler::SetReferenceResolution(Vector2 resolution) {
  if (!Positive(resolution.x) || !Positive(resolution.y)) {
    throw ArgumentOutOfRangeError("a reference resolution must be positive and finite");
  }
  referenceResolution_ = resolution;
  Apply();
}

void CanvasScaler::SetScreenMatchMode(ScreenMatchMode mode) {
  matchMode_ = mode;
  Apply();
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
  // The test must come before the clamp, since std::clamp hands NaN back unchanged. Infinity is
  // refused too, not clamped to 1.
  if (!std::isfinite(match)) throw ArgumentOutOfRangeError("matchWidthOrHeight must be finite");
  match_ = std::clamp(match, 0.0f, 1.0f);
  Apply();
}

float CanvasScaler::ScaleFor(Vector2 screen) const {
  if (mode_ != CanvasScaleMode::ScaleWithScreenSize) return Positive(scaleFactor_) ? scaleFactor_ : 1.0f;
  const Vector2 reference = Positive(referenceResolution_.x) && Positive(referenceResolution_.y)
                                ? referenceResolution_
                                : Vector2{1280, 720};
  // For a 2560x720 screen and a 1280x720 reference the ratios are 2 and 1: Expand gives 1, Shrink
  // gives 2, and a match of 0.5 gives about 1.41.
  const float byWidth = screen.x / reference.x;
  const float byHeight = screen.y / reference.y;
  switch (matchMode_) {
    case ScreenMatchMode::Expand:
      return std::min(byWidth, byHeight);
    case ScreenMatchMode::Shrink:
      return std::max(byWidth, byHeight);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  const float match = std::isfinite(match_) ? std::clamp(match_, 0.0f, 1.0f) : 0.0f;
  // Mixing logarithms makes doubling and halving cancel: ratios 2 and 0.5 at match 0.5 give 1,
  // where a plain average would give 1.25. Both ratios must be above zero.
  return std::exp(std::log(byWidth) * (1 - match) + std::log(byHeight) * match);
}

void CanvasScaler::Apply() {
  Canvas* canvas = sceneObject().GetComponent<Canvas>();
  // A disabled scaler changes nothing, so the canvas keeps the scale it last received.
  if (canvas == nullptr || !canvas->isRootCanvas() || !IsEnabled()) return;
  // A screen reported as zero wide or high counts as 1, which keeps the scale above zero for the
  // logarithm and the division below.
  const Vector2 screen{static_cast<float>(std::max(Screen::width(), 1)), static_cast<float>(std::max(Screen::height(), 1))};
  const float scale = ScaleFor(screen);
  canvas->SetScale(scale, {screen.x / scale, screen.y / scale});
}

// If the canvas is added after the scaler, this call finds none and does nothing; the canvas's
// next GUI pass applies the scale.
void CanvasScaler::Created() { Apply(); }
