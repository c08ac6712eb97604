#pragma once
#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class Canvas;

// How a root canvas's size follows the screen.
//   ConstantPixelSize: one canvas pixel is scaleFactor screen pixels.
//   ScaleWithScreenSize: the screen is compared with referenceResolution, and the scale comes from
//     screenMatchMode: MatchWidthOrHeight mixes the width ratio (match 0) and the height ratio
//     (match 1) on a log scale; Expand takes the smaller ratio (the whole reference area shows),
//     Shrink the larger (the reference area fills the screen and may be cut).
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

// Sizes the root canvas on its object so that its layout fits the screen: the canvas gets the
// screen's size divided by the scale, so the renderer maps it onto the screen with the same scale
// on both axes, and labels rasterise their glyphs at the scaled (device) pixel size. Applied when
// made, when a value changes and before every rebuild of the canvas (the screen may have changed).
// Frame thread only.
class CanvasScaler : public Component {
  SHELL_OBJECT_TYPE(CanvasScaler)

 public:
  CanvasScaleMode uiScaleMode() const { return mode_; }
  void SetUiScaleMode(CanvasScaleMode mode);
  // ArgumentOutOfRangeError unless finite and positive.
  float scaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float factor);
  // ArgumentOutOfRangeError unless both components are finite and positive.
  Vector2 referenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(Vector2 resolution);
  ScreenMatchMode screenMatchMode() const { return matchMode_; }
  void SetScreenMatchMode(ScreenMatchMode mode);
  // Clamped to 0..1; ArgumentOutOfRangeError when not finite.
  float matchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float match);

  // The scale these values give for a screen of this size (values out of range count as the
  // defaults, so designer content with a bad field still gets a usable canvas).
  float ScaleFor(Vector2 screen) const;
  // Gives the canvas on this object its size and scale for the current screen.
  void Apply();

 protected:
  void Created() override;

 private:
  CanvasScaleMode mode_ = CanvasScaleMode::ConstantPixelSize;
  float scaleFactor_ = 1;
  Vector2 referenceResolution_{1280, 720};
  ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
  float match_ = 0;
};
