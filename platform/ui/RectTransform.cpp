/*
 * Computes a UI rectangle from its anchors, pivot and parent chain, and converts points between
 * its local space and canvas space. rect, LayoutPosition and the conversions work from the layout
 * fields on each call, so a changed parent shows up without a refresh. The setters go through
 * SetLayoutValue, whose RefreshLayout walks down the subtree, mirrors the placement into the
 * stored local position and tells graphics about a new size. Apart from z, no layout calculation
 * here reads that mirror back.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <string>

#include "platform/core/Errors.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UIValueText.h"

const TypeInfo& RectTransform::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<RectTransform, Transform>("RectTransform")
                                    .Field("anchorMin", &RectTransform::anchorMin_)
                                    .Field("anchorMax", &RectTransform::anchorMax_)
                                    .Field("pivot", &RectTransform::pivot_)
                                    .Field("anchoredPosition", &RectTransform::anchoredPosition_)
                                    .Field("sizeDelta", &RectTransform::sizeDelta_)
                                    .Done();
  return type;
}

namespace {
Vector3 InverseRotate(const Quaternion& q, Vector3 v) { return Quaternion{-q.x, -q.y, -q.z, q.w}.Rotate(v); }

// A root canvas's rect transform: a parentless object with a Canvas.
const Canvas* RootCanvasOf(const RectTransform& rt) {
  if (rt.sceneObject().Parent() != nullptr) return nullptr;
  return rt.sceneObject().GetComponent<Canvas>();
}
}  // namespace

// The check comes before the write, so a rejected value leaves the field as it was. An equal value
// stops early and costs no walk of the subtree.
void RectTransform::SetLayoutValue(Vector2& field, Vector2 value, const char* name) {
  if (!std::isfinite(value.x) || !std::isfinite(value.y)) {
    throw ArgumentOutOfRangeError(std::string("RectTransform ") + name + " must be finite");
  }
  if (field == value) return;
  field = value;
  RefreshLayout();
}

void RectTransform::SetAnchorMin(Vector2 value) { SetLayoutValue(anchorMin_, value, "anchorMin"); }
void RectTransform::SetAnchorMax(Vector2 value) { SetLayoutValue(anchorMax_, value, "anchorMax"); }
void RectTransform::SetPivot(Vector2 value) { SetLayoutValue(pivot_, value, "pivot"); }
void RectTransform::SetAnchoredPosition(Vector2 value) { SetLayoutValue(anchoredPosition_, value, "anchoredPosition"); }
void RectTransform::SetSizeDelta(Vector2 value) { SetLayoutValue(sizeDelta_, value, "sizeDelta"); }

// Solves the size formula in rect() for sizeDelta: under a parent 800 wide with anchors 0.25 and
// 0.75, a width of 500 needs 500 - 400 = 100.
void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  const Rect parent = ParentRect();
  Vector2 delta = sizeDelta_;
  if (axis == RectAxis::Horizontal) {
    delta.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
  } else {
    delta.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
  }
  SetLayoutValue(sizeDelta_, delta, "size");
}

RectTransform* RectTransform::ParentRectTransform() const { return dynamic_cast<RectTransform*>(Parent()); }

Rect RectTransform::ParentRect() const {
  if (const RectTransform* parent = ParentRectTransform()) return parent->rect();
  return {};
}

Rect RectTransform::rect() const {
  Vector2 size;
  if (const Canvas* canvas = RootCanvasOf(*this)) {
    size = canvas->referenceResolution();
  } else {
    const Rect parent = ParentRect();
    size = {parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
            parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  }
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::PlaceAt(Vector3 localPosition) {
  if (!std::isfinite(localPosition.x) || !std::isfinite(localPosition.y) || !std::isfinite(localPosition.z)) {
    throw ArgumentOutOfRangeError("RectTransform local position must be finite");
  }
  // z is stored first because SetAnchoredPosition returns early when x and y stay the same.
  // SetLocalPosition cannot be used here, as it would come straight back to PlaceAt.
  StoreLocalPosition({LocalPosition().x, LocalPosition().y, localPosition.z});
  // A root canvas covers the screen wherever it is told to go.
  if (RootCanvasOf(*this) != nullptr) return;
  const Vector2 at = LayoutPosition();
  // anchoredPosition is a plain term of LayoutPosition, so adding the missing distance reaches the
  // target: at x 50 with anchoredPosition 10, a move to 30 gives 10 + (30 - 50) = -10.
  SetAnchoredPosition(anchoredPosition_ + (Vector2{localPosition.x, localPosition.y} - at));
}

Vector2 RectTransform::LayoutPosition() const {
  if (const Canvas* canvas = RootCanvasOf(*this)) {
    const Vector2 size = canvas->referenceResolution();
    return {size.x * pivot_.x, size.y * pivot_.y};
  }
  const Rect parent = ParentRect();
  // For a parent rect 400 wide starting at -200, anchors 0 and 0.5 with pivot 0.5 give refX 0.25,
  // so the reference point is -200 + 100 = -100 before anchoredPosition is added.
  const float refX = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
  const float refY = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
  return {parent.x + parent.width * refX + anchoredPosition_.x, parent.y + parent.height * refY + anchoredPosition_.y};
}

Vector3 RectTransform::LocalToWorld(Vector3 local) const {
  const Vector2 at = LayoutPosition();
  const Vector3 inParent =
      LocalRotation().Rotate(local.Scaled(LocalScale())) + Vector3{at.x, at.y, LocalPosition().z};
  if (const RectTransform* parent = ParentRectTransform()) return parent->LocalToWorld(inParent);
  if (const Transform* parent = Parent()) return parent->TransformPoint(inParent);
  return inParent;
}

// Runs LocalToWorld backwards: the parents are undone first, then this object's offset, rotation
// and scale. A zero x or y scale on the way ends it, since undoing it would divide by zero.
std::optional<Vector2> RectTransform::WorldToLocal(Vector2 world) const {
  Vector2 inParent = world;
  if (const RectTransform* parent = ParentRectTransform()) {
    const auto p = parent->WorldToLocal(world);
    if (!p) return std::nullopt;
    inParent = *p;
  } else if (const Transform* plain = Parent()) {
    // Undo the plain parent chain: translation, rotation, then the accumulated scale.
    const Vector3 rel = InverseRotate(plain->Rotation(), Vector3{world.x, world.y, 0} - plain->Position());
    Vector3 scale = Vector3::One();
    for (const Transform* t = plain; t != nullptr; t = t->Parent()) scale = scale.Scaled(t->LocalScale());
    if (scale.x == 0 || scale.y == 0) return std::nullopt;
    inParent = {rel.x / scale.x, rel.y / scale.y};
  }
  const Vector2 at = LayoutPosition();
  const Vector3 unrotated = InverseRotate(LocalRotation(), Vector3{inParent.x - at.x, inParent.y - at.y, 0});
  const Vector3 s = LocalScale();
  if (s.x == 0 || s.y == 0) return std::nullopt;
  return Vector2{unrotated.x / s.x, unrotated.y / s.y};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  const Rect r = rect();
  return {LocalToWorld({r.xMin(), r.yMin(), 0}), LocalToWorld({r.xMin(), r.yMax(), 0}),
          LocalToWorld({r.xMax(), r.yMax(), 0}), LocalToWorld({r.xMax(), r.yMin(), 0})};
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint, const Camera*) const {
  const auto local = WorldToLocal(screenPoint);
  return local && rect().Contains(*local);
}

void RectTransform::SetParent(Transform* parent, bool keepWorldPosition) {
  const std::vector<Graphic*> graphics = sceneObject().GetComponentsInTree<Graphic>(true);
  // Held as handles because a callback may destroy a graphic later in the list.
  std::vector<Handle<Graphic>> handles(graphics.begin(), graphics.end());
  for (const auto& g : handles) {
    if (g) g->OnBeforeTransformParentChanged();
  }
  // Has to be read before the move, while the old parent chain still applies.
  const Vector3 pivotWorld = LocalToWorld({0, 0, 0});
  Transform::SetParent(parent, false);
  if (keepWorldPosition) {
    std::optional<Vector2> inParent = Vector2{pivotWorld.x, pivotWorld.y};
    if (const RectTransform* rectParent = ParentRectTransform()) inParent = rectParent->WorldToLocal(*inParent);
    // Written to the member directly, as RefreshLayout follows anyway. If the new parent has
    // collapsed, WorldToLocal gives nothing and anchoredPosition stays unchanged.
    if (inParent && RootCanvasOf(*this) == nullptr) anchoredPosition_ = anchoredPosition_ + (*inParent - LayoutPosition());
  }
  RefreshLayout();
  for (const auto& g : handles) {
    if (g) g->OnTransformParentChanged();
  }
}

void RectTransform::RefreshNode() {
  const Vector2 at = LayoutPosition();
  StoreLocalPosition({at.x, at.y, LocalPosition().z});
  const Vector2 size = rect().size();
  if (lastSize_ && *lastSize_ == size) return;
  const bool known = lastSize_.has_value();
  // Stored before the callbacks, so one that refreshes the layout again finds the size already
  // recorded and does not set off a second round. The first call only records, having no earlier
  // size to compare with.
  lastSize_ = size;
  if (!known) return;
  std::vector<Handle<Graphic>> graphics;
  for (Graphic* g : sceneObject().GetComponents<Graphic>()) graphics.emplace_back(g);
  for (const auto& g : graphics) {
    if (g) g->OnRectTransformDimensionsChange();
  }
}

void RectTransform::RefreshLayout() {
  if (!IsAlive()) return;
  RefreshNode();
  // Children lay out against this rect, so they follow it. A plain Transform child is skipped with
  // its subtree: rect transforms directly below it use an empty parent rect and do not depend on
  // this size.
  for (int i = 0; i < ChildCount(); ++i) {
    if (auto* child = dynamic_cast<RectTransform*>(GetChild(i))) child->RefreshLayout();
  }
}

void RectTransform::Created() { RefreshNode(); }

// The layout fields are written after the base copy, so anchoredPosition ends up as the source's
// whatever the base did to the position. lastSize_ stays, as it records what this object's own
// graphics were told.
void RectTransform::CopyFrom(const Transform& other) {
  Transform::CopyFrom(other);
  if (const auto* rt = dynamic_cast<const RectTransform*>(&other)) {
    anchorMin_ = rt->anchorMin_;
    anchorMax_ = rt->anchorMax_;
    pivot_ = rt->pivot_;
    anchoredPosition_ = rt->anchoredPosition_;
    sizeDelta_ = rt->sizeDelta_;
  }
}
