#pragma once
#include "platform/core/Handle.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/SlideDirection.h"
#include "platform/ui/UIEvent.h"

// A bar with a handle whose length is `size` (0..1 of the slide area) and whose position is
// `value` (0..1). With numberOfSteps > 1 the value snaps to that many evenly spaced stops.
// onValueChanged fires only when the value changes. The handle rect's anchors span its part of
// the slide area (the handle's parent rect). Dragging the handle moves it with the pointer,
// keeping where it was grabbed; a left press on the bar outside the handle moves the value one
// handle length towards the pointer. The direction keys of the bar's axis step the value by a
// tenth (or one step), the other two navigate.
class Scrollbar : public Selectable,
                  public IInitializePotentialDragHandler,
                  public IBeginDragHandler,
                  public IDragHandler {
  SHELL_OBJECT_TYPE(Scrollbar)

 public:
  Scrollbar() : onValueChanged_(this) {}

  float value() const;
  // Non-finite values throw ArgumentOutOfRangeError; others are clamped to [0, 1].
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float size() const { return size_; }
  void SetSize(float size);
  int numberOfSteps() const { return numberOfSteps_; }
  // ArgumentOutOfRangeError below 0; 0 and 1 mean no steps.
  void SetNumberOfSteps(int steps);
  SlideDirection direction() const { return direction_; }
  void SetDirection(SlideDirection direction);
  RectTransform* handleRect() const { return handleRect_.get(); }
  void SetHandleRect(RectTransform* rect);

  UIEvent<float>& onValueChanged() { return onValueChanged_; }

  void HandlePointerDown(PointerEventData& eventData) override;
  void HandleInitializePotentialDrag(PointerEventData& eventData) override;
  void HandleBeginDrag(PointerEventData& eventData) override;
  void HandleDrag(PointerEventData& eventData) override;
  void HandleMove(AxisEventData& eventData) override;

 protected:
  void Enabled() override;

 private:
  void Set(float value, bool notify);
  float Snap(float value) const;
  bool MayDrag(const PointerEventData& eventData) const;
  RectTransform* SlideArea() const;
  // The pointer's normalised position along the slide area (0 at the start), if it maps.
  std::optional<float> PointerAlong(const PointerEventData& eventData) const;
  void UpdateVisuals();

  float value_ = 0;
  float size_ = 0.2f;
  int numberOfSteps_ = 0;
  SlideDirection direction_ = SlideDirection::LeftToRight;
  Handle<RectTransform> handleRect_;
  UIEvent<float> onValueChanged_;
  float grabOffset_ = 0;  // pointer minus handle start, normalised, during a drag
};
