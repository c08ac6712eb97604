#pragma once
#include "platform/core/Handle.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/IRaycastFilter.h"
#include "platform/ui/MaskableGraphic.h"
#include "platform/ui/Sprite.h"

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical };

// Draws a sprite (or a plain quad in its colour without one).
//   Simple: the sprite stretched over the rect (fitted inside it, aligned by the pivot, with
//     preserveAspect).
//   Sliced: nine parts by the sprite's border; the corners keep their pixel size (shrunk in
//     proportion when the rect is smaller than the borders). Without a border: as Simple.
//   Tiled: the sprite repeated at its pixel size from the bottom-left corner, cut at the far
//     edges; more than MAX_TILES tiles fall back to Simple with a warning.
//   Filled: the first fillAmount of the rect, from the left (Horizontal) or the bottom (Vertical).
// useSpriteMesh asks for the sprite's own tight outline; sprites carry no outline yet, so the
// quad is used either way. With alphaHitTestMinimumThreshold above 0 the pointer passes through
// pixels whose alpha is below it (the point is mapped linearly across the drawn sprite).
//
// The members from Created to IsRaycastLocationValid form the override surface that script
// subclasses forward to; docs/ui-toolkit.md lists them in slot order.
class Image : public MaskableGraphic, public ILayoutElement, public IRaycastFilter {
  SHELL_OBJECT_TYPE(Image)

 public:
  static constexpr int MAX_TILES = 16384;

  const Handle<Sprite>& sprite() const { return sprite_; }
  void SetSprite(Handle<Sprite> sprite);
  ImageType type() const { return type_; }
  void SetType(ImageType type);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool value);
  bool useSpriteMesh() const { return useSpriteMesh_; }
  void SetUseSpriteMesh(bool value);
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod method);
  float fillAmount() const { return fillAmount_; }
  // Clamped to [0, 1]; ArgumentOutOfRangeError for NaN.
  void SetFillAmount(float amount);
  float alphaHitTestMinimumThreshold() const { return alphaHitTestMinimumThreshold_; }
  void SetAlphaHitTestMinimumThreshold(float threshold);

  // The part of the rect the sprite is drawn over (before filling), in local space.
  Rect DrawingRect() const;

  Handle<Texture> mainTexture() const override;
  void OnPopulateMesh(VertexHelper& toFill) override;
  // Sizes the rect to the sprite's pixel size.
  void SetNativeSize() override;

  // Nothing is prepared for saving; loading clamps the fill amount and marks everything dirty.
  virtual void OnBeforeSerialize();
  virtual void OnAfterDeserialize();

  // Sizes come from the sprite on demand; nothing is cached between the steps.
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  float minWidth() override;
  // The sprite's pixel size (Simple, Filled) or the sum of its borders (Sliced, Tiled).
  float preferredWidth() override;
  float flexibleWidth() override;
  float minHeight() override;
  float preferredHeight() override;
  float flexibleHeight() override;
  int layoutPriority() override;

  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

 private:
  void AddSimple(VertexHelper& vh, Rect drawn, Rect uv, Color c) const;
  void AddSliced(VertexHelper& vh, Rect drawn, const Sprite& sprite, Color c) const;
  bool AddTiled(VertexHelper& vh, Rect drawn, const Sprite& sprite, Color c) const;

  Handle<Sprite> sprite_;
  ImageType type_ = ImageType::Simple;
  bool preserveAspect_ = false;
  bool useSpriteMesh_ = false;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  float fillAmount_ = 1;
  float alphaHitTestMinimumThreshold_ = 0;
};
