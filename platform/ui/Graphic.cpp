/*
 * Setters and change notifications only set dirty flags and do no drawing work themselves. Rebuild
 * later consumes those flags: its Layout step handles layout inputs, and its PreRender step
 * rebuilds the mesh, then the material. The fade state runs beside this: CrossFadeColor sets it
 * up, Tick advances it, and neither marks anything dirty, because the tint is not part of the
 * mesh. Raycast reads the live hierarchy and uses no rebuild results.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/IRaycastFilter.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& Graphic::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<Graphic, Component>("Graphic")
                                    .AbstractBase()
                                    .Field("color", &Graphic::color_)
                                    .Field("raycastTarget", &Graphic::raycastTarget_)
                                    .Field("material", &Graphic::material_)
                                    .Method("SetColor", &Graphic::SetColor)
                                    .Method("SetRaycastTarget", &Graphic::SetRaycastTarget)
                                    .Method("SetAllDirty", &Graphic::SetAllDirty)
                                    .Method("SetNativeSize", &Graphic::SetNativeSize)
                                    .Done();
  return type;
}

void Graphic::Created() {}

void Graphic::Enabled() { SetAllDirty(); }

void Graphic::Started() {}

void Graphic::Disabled() {
  // Tick is what moves a fade, so stopping it halfway would leave a partial tint when the graphic
  // is enabled again.
  if (fade_.running) {
    tint_ = fade_.to;
    fade_.running = false;
  }
}

void Graphic::Destroying() {}

bool Graphic::IsActive() const { return IsActiveAndEnabled(); }

void Graphic::OnRectTransformDimensionsChange() {
  SetVerticesDirty();
  SetLayoutDirty();
}

// Must run while the old parents are still in place, because canvas() walks the current ancestors.
void Graphic::OnBeforeTransformParentChanged() { canvasBeforeMove_ = Handle<Canvas>(canvas()); }

void Graphic::OnTransformParentChanged() {
  SetAllDirty();
  // A move within the same canvas skips this notification. The base version only marks the
  // material, which SetAllDirty has just done, so the call matters to overrides.
  if (canvasBeforeMove_.get() != canvas()) OnCanvasHierarchyChanged();
  canvasBeforeMove_.Reset();
}

void Graphic::OnDidApplyAnimationProperties() { SetAllDirty(); }

// A group changes what is drawn (its alpha), not the shape or the material.
void Graphic::OnCanvasGroupChanged() { SetVerticesDirty(); }

void Graphic::OnCanvasHierarchyChanged() { SetMaterialDirty(); }

Color Graphic::color() const { return color_; }

void Graphic::SetColor(Color value) {
  // Setting the same colour again costs no geometry rebuild.
  if (color_ == value) return;
  color_ = value;
  SetVerticesDirty();
}

bool Graphic::raycastTarget() const { return raycastTarget_; }
void Graphic::SetRaycastTarget(bool value) { raycastTarget_ = value; }

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
  layoutDirty_ = true;
}

void Graphic::SetVerticesDirty() {
  verticesDirty_ = true;
  // Counts marks, not rebuilds: three marks before one PreRender step add 3 here and 1 to
  // geometryUpdateCount_.
  ++verticesDirtyCount_;
}

void Graphic::SetMaterialDirty() {
  materialDirty_ = true;
}

Material Graphic::defaultMaterial() const { return Material{"UI/Default"}; }

Material Graphic::material() const { return material_.IsNone() ? defaultMaterial() : material_; }

void Graphic::SetMaterial(Material value) {
  if (material_ == value) return;
  material_ = std::move(value);
  SetMaterialDirty();
}

Material Graphic::materialForRendering() const { return material(); }

Handle<Texture> Graphic::mainTexture() const { return {}; }

// Geometry is not rebuilt while culled, so it may be stale when the graphic shows again.
void Graphic::OnCullingChanged() {
  if (!culled_) SetVerticesDirty();
}

void Graphic::SetCulled(bool culled) {
  if (culled_ == culled) return;
  culled_ = culled;
  OnCullingChanged();
}

void Graphic::Rebuild(CanvasUpdate update) {
  switch (update) {
    case CanvasUpdate::Layout:
      if (layoutDirty_) {
        // Graphic is not a layout element itself; only subclasses that also implement
        // ILayoutElement have inputs to calculate.
        if (auto* element = dynamic_cast<ILayoutElement*>(this)) {
          element->CalculateLayoutInputHorizontal();
          element->CalculateLayoutInputVertical();
        }
        layoutDirty_ = false;
      }
      break;
    case CanvasUpdate::PreRender:
      if (verticesDirty_) UpdateGeometry();
      if (materialDirty_) UpdateMaterial();
      break;
    case CanvasUpdate::Prelayout:
    case CanvasUpdate::PostLayout:
    case CanvasUpdate::LatePreRender:
      break;
  }
}

void Graphic::LayoutComplete() {}
void Graphic::GraphicUpdateComplete() {}

void Graphic::UpdateMaterial() {
  renderedMaterial_ = materialForRendering();
  materialDirty_ = false;
}

void Graphic::UpdateGeometry() {
  // Built in a local first, so if OnPopulateMesh throws, the previous mesh stays and the vertices
  // remain dirty.
  VertexHelper built;
  OnPopulateMesh(built);
  mesh_ = std::move(built);
  verticesDirty_ = false;
  ++geometryUpdateCount_;
}

void Graphic::OnPopulateMesh(VertexHelper& toFill) {
  toFill.Clear();
  const RectTransform* rt = rectTransform();
  if (rt == nullptr) return;
  const Rect r = rt->rect();
  const Color c = color();
  // Corners run around the rect from its minimum corner, with texture coordinates spanning 0 to 1.
  // The vertices carry color() without the tint.
  toFill.AddQuad({{{r.xMin(), r.yMin(), 0}, c, {0, 0}},
                  {{r.xMin(), r.yMax(), 0}, c, {0, 1}},
                  {{r.xMax(), r.yMax(), 0}, c, {1, 1}},
                  {{r.xMax(), r.yMin(), 0}, c, {1, 0}}});
}

void Graphic::SetNativeSize() {}

// Does not look at raycastTarget; callers have to check that flag themselves.
bool Graphic::Raycast(Vector2 sp, const Camera* eventCamera) {
  if (!IsActiveAndEnabled() || culled_) return false;
  const RectTransform* rt = rectTransform();
  if (rt == nullptr || !rt->ContainsScreenPoint(sp, eventCamera)) return false;
  for (SceneObject* o = &sceneObject(); o != nullptr; o = o->Parent()) {
    bool rootCanvas = false;
    for (Component* c : o->Components()) {
      if (auto* filter = dynamic_cast<IRaycastFilter*>(c)) {
        if (c->IsActiveAndEnabled() && !filter->IsRaycastLocationValid(sp, eventCamera)) return false;
      }
      if (auto* cv = dynamic_cast<Canvas*>(c)) rootCanvas = rootCanvas || cv->isRootCanvas();
    }
    // Checked after the component loop, so filters on the root canvas's own object still count. A
    // nested canvas does not end the walk.
    if (rootCanvas) break;
  }
  return true;
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha) {
  CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
  if (!useRGB && !useAlpha) return;
  Color target = targetColor;
  // Channels left out take the current tint, not the target of a running fade. Starting an alpha
  // fade during a colour fade therefore holds red, green and blue where they are.
  if (!useRGB) {
    target.r = tint_.r;
    target.g = tint_.g;
    target.b = tint_.b;
  }
  if (!useAlpha) target.a = tint_.a;
  // Written as a negation so that NaN is caught along with zero and negative durations; an
  // infinite one would never finish.
  if (!(duration > 0) || !std::isfinite(duration) || !IsActiveAndEnabled()) {
    tint_ = target;
    fade_.running = false;
    return;
  }
  // Starts from the present tint, so replacing a running fade causes no jump.
  fade_ = Fade{true, tint_, target, duration, 0, ignoreTimeScale, Time::Frame()};
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  // The three ones are placeholders, ignored because useRGB is false.
  CrossFadeColor(Color{1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

void Graphic::Tick() {
  if (!fade_.running || Time::Frame() == fade_.startFrame) return;
  fade_.elapsed += fade_.ignoreTimeScale ? Time::UnscaledDelta() : Time::Delta();
  // With a duration of 0.2 and frames of 0.15, t is 0.75, then 1.5 clamped to 1, which ends the
  // fade.
  const float t = std::min(1.0f, fade_.elapsed / fade_.duration);
  tint_ = Color::Lerp(fade_.from, fade_.to, t);
  if (t >= 1.0f) fade_.running = false;
}

// Null when the object's transform is not a RectTransform; callers here check for that.
RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(&transform()); }

Canvas* Graphic::canvas() const {
  for (SceneObject* o = &sceneObject(); o != nullptr; o = o->Parent()) {
    if (Canvas* c = o->GetComponent<Canvas>()) return c;
  }
  return nullptr;
}

Color Graphic::DisplayedColor() const {
  const Color c = color();
  // Multiplied per channel: alpha 0.5 under a tint alpha of 0.5 shows as 0.25.
  return {c.r * tint_.r, c.g * tint_.g, c.b * tint_.b, c.a * tint_.a};
}
