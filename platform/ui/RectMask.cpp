/*
 * Gives maskable graphics their clip rect and takes it back again. canvasRect builds the rect by
 * walking up the parents, and PerformClipping hands it to the graphics whose nearest enabled mask
 * is this one, remembering them in clipped_. That list lets a later pass or Disabled release
 * graphics this mask no longer clips.
 */
#include "platform/ui/RectMask.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/MaskableGraphic.h"
#include "platform/ui/RectTransform.h"

const TypeInfo& RectMask::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<RectMask, Component>("RectMask")
                                    .Method("PerformClipping", &RectMask::PerformClipping)
                                    .Done();
  return type;
}

namespace {
Rect BoundsOf(const RectTransform& rt) {
  const auto corners = rt.GetWorldCorners();
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vector3& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

// Rects that do not overlap give a zero-sized rect instead of negative sizes: x 0..100 against
// 150..200 has x0 150 and x1 100, so width and height both become 0.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin());
  const float y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax());
  const float y1 = std::min(a.yMax(), b.yMax());
  if (x1 < x0 || y1 < y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The nearest enabled mask on the object or above it.
const RectMask* NearestMask(const SceneObject& object) {
  for (const SceneObject* o = &object; o != nullptr; o = o->Parent()) {
    if (const RectMask* m = o->GetComponent<RectMask>(); m != nullptr && m->IsActiveAndEnabled()) return m;
  }
  return nullptr;
}
}  // namespace

Rect RectMask::canvasRect() const {
  const auto* own = dynamic_cast<const RectTransform*>(&transform());
  if (own == nullptr) return {};
  Rect r = BoundsOf(*own);
  for (const SceneObject* o = sceneObject().Parent(); o != nullptr; o = o->Parent()) {
    const RectMask* m = o->GetComponent<RectMask>();
    if (m == nullptr || !m->IsActiveAndEnabled()) continue;
    if (const auto* rt = dynamic_cast<const RectTransform*>(&o->transform())) r = Intersect(r, BoundsOf(*rt));
  }
  return r;
}

bool RectMask::IsRaycastLocationValid(Vector2 screenPoint, const Camera*) {
  const auto* own = dynamic_cast<const RectTransform*>(&transform());
  return own == nullptr || own->ContainsScreenPoint(screenPoint);
}

void RectMask::PerformClipping() {
  if (!IsActiveAndEnabled()) return;
  const Rect clip = canvasRect();
  std::vector<Handle<MaskableGraphic>> now;
  for (MaskableGraphic* g : sceneObject().GetComponentsInTree<MaskableGraphic>()) {
    // With nested masks the inner one owns the graphic. Its canvasRect is already cut by the outer
    // mask, so a second write from the outer one could only widen the clip.
    if (NearestMask(g->sceneObject()) != this) continue;
    now.emplace_back(g);
    if (!g->maskable()) continue;
    // The rect is handed over only when it changes, but culling runs on each pass because the
    // graphic may have moved under an unchanged rect.
    if (!g->clipping() || !(g->clipRect() == clip)) g->SetClipRect(clip, true);
    g->Cull(clip, true);
  }
  // Graphics that left the subtree (or found a nearer mask) are no longer this mask's to clip.
  for (const auto& h : clipped_) {
    MaskableGraphic* g = h.get();
    if (g == nullptr) continue;
    const bool kept = std::any_of(now.begin(), now.end(), [g](const auto& n) { return n.get() == g; });
    // A graphic that now has another mask is left alone: that mask may already have run this
    // frame, and clearing here would undo its rect.
    if (!kept && NearestMask(g->sceneObject()) == nullptr) g->SetClipRect({}, false);
  }
  clipped_ = std::move(now);
}

void RectMask::GuiPass() {
  for (const SceneObject* o = &sceneObject(); o != nullptr; o = o->Parent()) {
    if (o->GetComponent<Canvas>() != nullptr) return;  // the canvas's pass clips before it rebuilds
  }
  PerformClipping();
}

void RectMask::Disabled() {
  // An enabled mask further up finds clipping() false on its next pass and hands these graphics
  // its own rect.
  for (const auto& h : clipped_) {
    if (MaskableGraphic* g = h.get()) g->SetClipRect({}, false);
  }
  clipped_.clear();
}
