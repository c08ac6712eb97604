#pragma once
#include "platform/core/Handle.h"
#include "platform/core/MathTypes.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIValueText.h"

class Scrollbar;

enum class ScrollMovementType { Unrestricted, Elastic, Clamped };

// Scrolls a content rect inside a viewport rect (the viewport, or this object's own rect when
// none is set) by dragging, the scroll wheel or the normalised position.
//
// Bounds: the content's rect seen in the viewport's space; a content smaller than the viewport
// on an axis is treated as viewport-sized there, placed by its pivot, so it cannot move on that
// axis. Elastic lets the content be dragged past its bounds with growing resistance and springs
// it back over `elasticity` seconds; Clamped never lets it out; Unrestricted does not bound it.
//
// Movement is on game time: after a drag the content keeps its velocity (with inertia),
// decelerating by decelerationRate per second; a paused clock stops it where it is. Once per
// frame (Tick), when the content or the bounds moved since the last frame, the scrollbars follow
// and onValueChanged fires with the normalised position. Normalised positions run from 0 at the
// left or bottom to 1 at the right or top; an axis whose content fits the viewport reads 0 (1
// when the content sits below the viewport's start).
//
// Scroll (dx, dy): dy > 0 (wheel up) shows what lies above, dx > 0 what lies to the right, each
// scrollSensitivity pixels per unit.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  SHELL_OBJECT_TYPE(ScrollRect)

 public:
  ScrollRect() : onValueChanged_(this) {}

  RectTransform* content() const { return content_.get(); }
  void SetContent(RectTransform* content);
  RectTransform* viewport() const { return viewport_.get(); }
  void SetViewport(RectTransform* viewport);
  // The viewport, or this object's own rect.
  RectTransform* viewRect() const;
  bool horizontal() const { return horizontal_; }
  void SetHorizontal(bool value) { horizontal_ = value; }
  bool vertical() const { return vertical_; }
  void SetVertical(bool value) { vertical_ = value; }
  ScrollMovementType movementType() const { return movementType_; }
  void SetMovementType(ScrollMovementType type) { movementType_ = type; }
  float elasticity() const { return elasticity_; }
  // Each ArgumentOutOfRangeError for a negative or non-finite value.
  void SetElasticity(float seconds);
  bool inertia() const { return inertia_; }
  void SetInertia(bool value) { inertia_ = value; }
  float decelerationRate() const { return decelerationRate_; }
  void SetDecelerationRate(float rate);
  float scrollSensitivity() const { return scrollSensitivity_; }
  void SetScrollSensitivity(float value);
  Scrollbar* horizontalScrollbar() const { return horizontalScrollbar_.get(); }
  void SetHorizontalScrollbar(Scrollbar* scrollbar);
  Scrollbar* verticalScrollbar() const { return verticalScrollbar_.get(); }
  void SetVerticalScrollbar(Scrollbar* scrollbar);

  Vector2 velocity() const { return velocity_; }
  void SetVelocity(Vector2 velocity) { velocity_ = velocity; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  float horizontalNormalizedPosition() const;
  float verticalNormalizedPosition() const;
  // Moves the content so the position reads the value (not clamped); stops movement on that
  // axis. ArgumentOutOfRangeError for a non-finite value.
  void SetNormalizedPosition(Vector2 value);
  void SetHorizontalNormalizedPosition(float value);
  void SetVerticalNormalizedPosition(float value);

  // Listeners get the normalised position.
  UIEvent<Vector2>& onValueChanged() { return onValueChanged_; }

  void HandleInitializePotentialDrag(PointerEventData& eventData) override;
  void HandleBeginDrag(PointerEventData& eventData) override;
  void HandleDrag(PointerEventData& eventData) override;
  void HandleEndDrag(PointerEventData& eventData) override;
  void HandleScroll(PointerEventData& eventData) override;

  // Active in the hierarchy and enabled, with a content rect.
  bool IsActive() const;

 protected:
  void Enabled() override;
  void Disabled() override;
  void Tick() override;

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
    bool operator==(const Bounds&) const = default;
  };
  Bounds ViewBounds() const;
  Bounds ContentBounds() const;
  // How far the content must move, after moving it by delta, to be back within the bounds.
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  float NormalizedOnAxis(int axis) const;
  void SetNormalizedOnAxis(float value, int axis);
  void UpdateScrollbars(Vector2 offset);
  void UpdatePrevData();
  void AttachScrollbars();
  void DetachScrollbars();

  Handle<RectTransform> content_;
  Handle<RectTransform> viewport_;
  bool horizontal_ = true;
  bool vertical_ = true;
  ScrollMovementType movementType_ = ScrollMovementType::Elastic;
  float elasticity_ = 0.1f;
  bool inertia_ = true;
  float decelerationRate_ = 0.135f;
  float scrollSensitivity_ = 1;
  Handle<Scrollbar> horizontalScrollbar_;
  Handle<Scrollbar> verticalScrollbar_;
  UIEvent<Vector2> onValueChanged_;

  Vector2 velocity_;
  bool dragging_ = false;
  bool scrolling_ = false;  // the wheel moved it this frame
  Vector2 pointerStartLocal_;
  Vector2 contentStartPosition_;
  Vector2 prevPosition_;
  Bounds prevViewBounds_;
  Bounds prevContentBounds_;
  bool hasPrev_ = false;
};
