#pragma once
#include "platform/ui/Graphic.h"

// A graphic that clipping and masking apply to. A clipper (a rect mask, a scroll view) hands it a
// clip rectangle in canvas space: outside it the graphic is not drawn and not hit, and a graphic
// wholly outside is culled. RectMask clips by rectangle, without a stencil, so the rendering
// material is the graphic's own; a stencil mask would add its variants in GetModifiedMaterial.
class MaskableGraphic : public Graphic {
  SHELL_OBJECT_TYPE(MaskableGraphic)

 public:
  bool maskable() const { return maskable_; }
  void SetMaskable(bool value);

  Material materialForRendering() const override;
  bool Raycast(Vector2 sp, const Camera* eventCamera) override;

  virtual Material GetModifiedMaterial(const Material& baseMaterial) const;
  // Culled when the clip rect is not valid or does not overlap the graphic's canvas-space bounds.
  virtual void Cull(Rect clipRect, bool validRect);
  // validRect false turns clipping off.
  virtual void SetClipRect(Rect clipRect, bool validRect);
  // Width of the faded border at the clip edges (x, y used; z, w kept for the back end).
  virtual void SetClipSoftness(Vector4 clipSoftness);
  // Re-culls against the clip rect held (the graphic or the rect may have moved).
  virtual void RecalculateClipping();
  // The stencil state the material reflects may have changed.
  virtual void RecalculateMasking();

  bool clipping() const { return clipping_; }
  Rect clipRect() const { return clipRect_; }
  Vector4 clipSoftness() const { return clipSoftness_; }
  // The rect's bounding box in canvas space.
  Rect CanvasBounds() const;

 protected:
  bool maskable_ = true;

 private:
  bool clipping_ = false;
  Rect clipRect_;
  Vector4 clipSoftness_;
};
