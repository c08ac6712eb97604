/*
 * Keeps the clip state a mask hands to a graphic and uses it twice: Raycast refuses points outside
 * the rectangle, and Cull hides the graphic when its bounding box misses it. Storing a valid
 * rectangle does not cull by itself, so SetClipRect is to be followed by Cull or
 * RecalculateClipping.
 */
#include "platform/ui/MaskableGraphic.h"

#include <algorithm>

#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"

const TypeInfo& MaskableGraphic::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<MaskableGraphic, Graphic>("MaskableGraphic")
                                    .Field("maskable", &MaskableGraphic::maskable_)
                                    .Done();
  return type;
}

void MaskableGraphic::SetMaskable(bool value) {
  if (maskable_ == value) return;
  maskable_ = value;
  // maskable_ must already hold the new value, because RecalculateClipping reads it: turning it
  // off un-culls the graphic, turning it on culls again by the stored rectangle.
  RecalculateClipping();
  RecalculateMasking();
}

Material MaskableGraphic::materialForRendering() const { return GetModifiedMaterial(Graphic::materialForRendering()); }

bool MaskableGraphic::Raycast(Vector2 sp, const Camera* eventCamera) {
  if (clipping_ && maskable_ && !clipRect_.Contains(sp)) return false;
  return Graphic::Raycast(sp, eventCamera);
}

Material MaskableGraphic::GetModifiedMaterial(const Material& baseMaterial) const { return baseMaterial; }

Rect MaskableGraphic::CanvasBounds() const {
  const RectTransform* rt = rectTransform();
  if (rt == nullptr) return {};
  const auto corners = rt->GetWorldCorners();
  // Under rotation or a negative scale, corner 0 need not be the lowest left one, so all four are
  // compared.
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vector3& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

void MaskableGraphic::Cull(Rect clipRect, bool validRect) {
  SetCulled(!validRect || !clipRect.Overlaps(CanvasBounds()));
}

void MaskableGraphic::SetClipRect(Rect clipRect, bool validRect) {
  clipping_ = validRect;
  clipRect_ = validRect ? clipRect : Rect{};
  // A graphic culled under the old rectangle would otherwise stay hidden after clipping ends.
  if (!validRect) SetCulled(false);
  SetVerticesDirty();
}

void MaskableGraphic::SetClipSoftness(Vector4 clipSoftness) {
  if (clipSoftness_ == clipSoftness) return;
  clipSoftness_ = clipSoftness;
  SetVerticesDirty();
}

void MaskableGraphic::RecalculateClipping() {
  if (clipping_ && maskable_) {
    Cull(clipRect_, true);
  } else {
    SetCulled(false);
  }
}

void MaskableGraphic::RecalculateMasking() { SetMaterialDirty(); }
