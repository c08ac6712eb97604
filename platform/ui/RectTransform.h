#pragma once
#include <array>
#include <optional>

#include "platform/core/MathTypes.h"
#include "platform/core/Transform.h"
#include "platform/ui/UIGeometry.h"

enum class RectAxis { Horizontal, Vertical };

// The transform of UI objects: a rectangle placed by anchors inside its parent's rectangle.
//
// Space: canvas pixels, origin at the bottom-left corner of the root canvas, y up. Screen points
// (pointer positions, synthetic input) are the same canvas pixels; there is no camera.
//
// Layout: the anchors are normalised points of the parent rect; sizeDelta is what the rect adds
// to the distance between them, and anchoredPosition is the pivot's offset from the anchor
// reference point (the anchors interpolated by the pivot). A root object with a Canvas takes the
// canvas's resolution as its size and sits so its rect covers (0,0)-(resolution). A root without a
// Canvas, or an object under a plain Transform, lays out against an empty parent rect at the
// parent's origin.
//
// The rect is computed from the chain on every query, so it is never stale. The inherited local
// position mirrors the computed placement (its z is kept) after every layout change made through
// this class or a Canvas, for code that reads plain Transform positions. Writing the local position
// (also through Transform::SetPosition) moves the object by its anchoredPosition.
class RectTransform : public Transform {
  SHELL_OBJECT_TYPE(RectTransform)

 public:
  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  // Each setter throws ArgumentOutOfRangeError for a non-finite component.
  void SetAnchorMin(Vector2 value);
  void SetAnchorMax(Vector2 value);
  void SetPivot(Vector2 value);
  void SetAnchoredPosition(Vector2 value);
  void SetSizeDelta(Vector2 value);
  // Sets sizeDelta on one axis so the rect gets this size with the anchors as they are.
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);

  // Moves the pivot to this point of the parent's local space (what the inherited local position
  // reads) by adjusting anchoredPosition; z goes to the local position. The placement is kept by
  // later layout refreshes because it lives in anchoredPosition. A root canvas keeps its place.
  void PlaceAt(Vector3 localPosition);
  // Every local-position write on a UI object (script, tweens, tree tools) is a PlaceAt.
  void SetLocalPosition(Vector3 p) override { PlaceAt(p); }

  // The rectangle in this object's local space (the pivot is the origin).
  Rect rect() const;
  // The pivot's position in the parent's local space.
  Vector2 LayoutPosition() const;
  // The parent's rect this one lays out in (empty at the origin without a rect parent).
  Rect ParentRect() const;
  RectTransform* ParentRectTransform() const;

  // Corners in canvas space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetWorldCorners() const;
  Vector3 LocalToWorld(Vector3 local) const;
  // Nothing when a scale on the chain is zero (the rect has collapsed to a line or point).
  std::optional<Vector2> WorldToLocal(Vector2 world) const;
  // Whether a screen point falls inside the rect (edges included). eventCamera is always nullptr
  // headless and is ignored.
  bool ContainsScreenPoint(Vector2 screenPoint, const Camera* eventCamera = nullptr) const;

  // Moves the object like Transform::SetParent and gives its graphics their parent-change
  // reactions. keepWorldPosition keeps the pivot where it is on screen by adjusting
  // anchoredPosition. Moving a UI object through the plain Transform skips the reactions.
  void SetParent(Transform* parent, bool keepWorldPosition = false);

  // Mirrors the placement of this subtree into the local positions and tells graphics whose rect
  // size changed. Called by the setters; call it after changing a layout input elsewhere.
  void RefreshLayout();

  void CopyFrom(const Transform& other) override;

 protected:
  void Created() override;

 private:
  void SetLayoutValue(Vector2& field, Vector2 value, const char* name);
  void RefreshNode();
  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{};
  Vector2 sizeDelta_{100, 100};
  std::optional<Vector2> lastSize_;  // the size graphics were last told about
};
